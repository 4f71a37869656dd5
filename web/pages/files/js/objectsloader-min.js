// Loads the session's widget table ("objects.js", behind the instance's prefix when the page was
// opened under "instance<n>/") and then the application.
(function () {
  var prefix = window.orlavexPrefix || "/";
  var rest = window.location.pathname.substring(prefix.length - 1);
  var m = /^\/(instance[0-9]+)\//.exec(rest);
  window.orlavexInstancePrefix = m ? prefix + m[1] + "/" : prefix;
  function load(src, done) {
    var e = document.createElement("script");
    e.src = src;
    e.onload = done;
    e.onerror = done;
    document.head.appendChild(e);
  }
  function start() {
    load(window.orlavexInstancePrefix + "objects.js", function () { load(prefix + "js/dynamic-min.js"); });
  }
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", start);
  else start();
})();
