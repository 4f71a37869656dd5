(function(){var p=window.orlavexPrefix||"/";function l(s,d){var e=document.createElement("script");e.src=s;e.onload=d;e.onerror=d;document.head.appendChild(e);}
window.addEventListener("load",function(){l(p+"objects.js",function(){l(p+"js/dynamic-min.js");});});})();
