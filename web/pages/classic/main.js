/* Touch and control behaviour of the classic pages: a release anywhere ends a slider drag, and
   a touch that leaves the window ends it too. */
document.addEventListener("mouseup", function () { if (typeof mouse_up_old == "function") mouse_up_old(); });
document.addEventListener("touchend", function () { if (typeof block_slide !== "undefined") block_slide = false; });
document.addEventListener("touchcancel", function () { if (typeof block_slide !== "undefined") block_slide = false; });
