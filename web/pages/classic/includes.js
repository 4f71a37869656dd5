/* Common helpers of the classic pages. */
function orlavex_element(id) { return document.getElementById(id); }
