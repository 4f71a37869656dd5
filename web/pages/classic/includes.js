/* Common helpers of the classic pages. */
function orlavex_session_of_page() {
  var scripts = document.getElementsByTagName("script");
  for (var i = 0; i < scripts.length; i++) {
    var m = /old_objects\.js\?(-?[0-9]+)/.exec(scripts[i].getAttribute("src") || "");
    if (m) return parseInt(m[1], 10);
  }
  return typeof GUI_INDEX !== "undefined" ? parseInt(GUI_INDEX, 10) : -1;
}
