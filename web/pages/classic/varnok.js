/* The classic pages' client: asks the session's update route for every live widget of the page,
   over the program's WebSocket where the browser has one and by plain requests otherwise, at
   most one request every ORLAVEX_INTERVAL_MS unless a control moved; decodes the reply records
   and hands new values to the page's update_old_* functions, and sends what the widgets report
   through on_receive (passwords as their salted SHA-256 digest). */
var orlavex_client = {
  session: "-1", started: false, waiting: false, forced: true, commands: {}, ids: [], failures: 0, replies: 0,
  requests: 0, transport: "", connecting: false, socket: null, opened: false, lastSent: 0, timer: 0, stopped: false
};
// A change made elsewhere shows within one interval and the server's wait for the next processed
// block (at most 150 ms): an open settings page costs the program five small requests a second,
// the frameset's button row (whose few switches change seldom) one.
var ORLAVEX_INTERVAL_MS = window.name == "top" ? 1000 : 200;

// Kinds of the update records (the generated script's WIDGETTYPE numbering).
var ORLAVEX_KIND = { SLIDER: 7, BOOL_CHECK: 8, HEX: 9, DEC: 10, STRING: 11, ENUM: 12, BOOL_SWITCH: 13,
                     ENUMACTION2: 14, BUTTON: 16, ENUMACTION2A: 18, BOOL_STATUS: 24 };

// The session the page was written for: the one its generated widget script names, kept as the
// decimal text the program wrote (it has more digits than a script's number holds exactly).
function orlavex_session_of_page() {
  var scripts = document.getElementsByTagName("script");
  for (var i = 0; i < scripts.length; i++) {
    var m = /old_objects\.js\?(-?[0-9]+)/.exec(scripts[i].getAttribute("src") || "");
    if (m) return m[1];
  }
  return typeof GUI_INDEX !== "undefined" ? String(GUI_INDEX) : "-1";
}

// The kind of a widget of the page, from the session's generated widget table.
function orlavex_kind(id) {
  return typeof WIDGET !== "undefined" && WIDGET[id] ? WIDGET[id].type : undefined;
}

function orlavex_sha256_hex(text) {
  var bytes = unescape(encodeURIComponent(text));
  var k = [0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
           0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
           0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
           0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
           0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
           0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
           0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
           0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2];
  var h = [0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19];
  var n = bytes.length, words = [];
  for (var i = 0; i < n; i++) words[i >> 2] |= bytes.charCodeAt(i) << (24 - 8 * (i & 3));
  words[n >> 2] |= 0x80 << (24 - 8 * (n & 3));
  var total = ((n + 8) >> 6) * 16 + 16;
  for (var j = words.length; j < total; j++) words[j] = words[j] || 0;
  words[total - 1] = n * 8;
  function r(x, s) { return (x >>> s) | (x << (32 - s)); }
  for (var b = 0; b < total; b += 16) {
    var w = [], a = h.slice();
    for (var t = 0; t < 64; t++) {
      if (t < 16) w[t] = words[b + t] | 0;
      else w[t] = (r(w[t - 2], 17) ^ r(w[t - 2], 19) ^ (w[t - 2] >>> 10)) + w[t - 7] +
                  (r(w[t - 15], 7) ^ r(w[t - 15], 18) ^ (w[t - 15] >>> 3)) + w[t - 16] | 0;
      var t1 = a[7] + (r(a[4], 6) ^ r(a[4], 11) ^ r(a[4], 25)) + ((a[4] & a[5]) ^ (~a[4] & a[6])) + k[t] + w[t] | 0;
      var t2 = (r(a[0], 2) ^ r(a[0], 13) ^ r(a[0], 22)) + ((a[0] & a[1]) ^ (a[0] & a[2]) ^ (a[1] & a[2])) | 0;
      a = [t1 + t2 | 0, a[0], a[1], a[2], a[3] + t1 | 0, a[4], a[5], a[6]];
    }
    for (var m = 0; m < 8; m++) h[m] = h[m] + a[m] | 0;
  }
  var hex = "";
  for (var q = 0; q < 8; q++) hex += ("00000000" + (h[q] >>> 0).toString(16)).slice(-8);
  return hex;
}

function orlavex_text_words(text) {
  var bytes = unescape(encodeURIComponent(text)), out = [bytes.length];
  for (var i = 0; i < bytes.length; i++) out.push(bytes.charCodeAt(i));
  return out;
}

// The command words of a value a widget reported, by the widget's kind.
function orlavex_command(id, value) {
  var kind = orlavex_kind(id);
  var text = typeof value === "string" ? unescape(value) : String(value);
  switch (kind) {
    case ORLAVEX_KIND.SLIDER:
      var f = new Float32Array([parseFloat(text)]);
      return [1, new Int32Array(f.buffer)[0], 0];
    case ORLAVEX_KIND.HEX: case ORLAVEX_KIND.DEC:
      return [3].concat(orlavex_text_words(text));
    case ORLAVEX_KIND.ENUM: case ORLAVEX_KIND.ENUMACTION2: case ORLAVEX_KIND.ENUMACTION2A:
      var v = parseInt(text, 10) | 0;
      return [v & 0xFFFF, (v >>> 16) & 0xFFFF];
    case ORLAVEX_KIND.STRING:
      var w = typeof WIDGET !== "undefined" ? WIDGET[id] : undefined;
      if (w && w.is_password && text !== "") {
        var partner = w.hash_with > 0 && WIDGET[w.hash_with] ? WIDGET[w.hash_with] : null;
        var user = partner ? String(partner.value) : "";
        var input = document.getElementById("string_" + w.hash_with);
        if (input) user = input.value;
        text = orlavex_sha256_hex(user + password_salt[0] + text + password_salt[1]);
      }
      return orlavex_text_words(text);
    case ORLAVEX_KIND.BUTTON:
      return [1];
    default:
      return [parseInt(text, 10) | 0];
  }
}

function on_receive(record) {
  orlavex_client.commands[record.id] = orlavex_command(record.id, record.value);
  if (orlavex_kind(record.id) == ORLAVEX_KIND.STRING)
    WIDGET[record.id].value = unescape(String(record.value));
  orlavex_schedule();
}

function orlavex_read_text(words, at) {
  var n = words[at], bytes = [];
  for (var i = 0; i < n; i++) {
    var word = words[at + 1 + (i >> 1)];
    bytes.push((i & 1) ? word & 0xFF : word >> 8);
  }
  var text = "";
  try { text = decodeURIComponent(escape(String.fromCharCode.apply(null, bytes))); }
  catch (e) { text = String.fromCharCode.apply(null, bytes); }
  return { text: text, next: at + 1 + ((n + 1) >> 1) };
}

// Applies one record's update data to the page.
function orlavex_apply(kind, id, flags, data) {
  var active = flags & 1;
  switch (kind) {
    case ORLAVEX_KIND.BOOL_CHECK: case ORLAVEX_KIND.BOOL_SWITCH: case ORLAVEX_KIND.BOOL_STATUS:
      if (data.length >= 1) update_old_checkbox(id, active, data[0]);
      break;
    case ORLAVEX_KIND.SLIDER: case ORLAVEX_KIND.HEX: case ORLAVEX_KIND.DEC:
      if (data.length < 7) break;
      var count = data[0] + data[1] * 65536, position = data[2] + data[3] * 65536;
      var field = orlavex_read_text(data, 6), value = orlavex_read_text(data, field.next);
      if (kind == ORLAVEX_KIND.SLIDER) {
        if (!(down_left && down_left_id == id)) update_old_slider(id, active, field.text, count > 0 ? position / count : 0);
      } else {
        var input = document.getElementById("slider_" + id);
        if (input && document.activeElement !== input) input.value = value.text;
      }
      break;
    case ORLAVEX_KIND.ENUM: case ORLAVEX_KIND.ENUMACTION2: case ORLAVEX_KIND.ENUMACTION2A:
      if (data.length >= 3 && data[0] == 1) update_old_enum(id, active, (data[1] + data[2] * 65536) | 0, 0, 0);
      break;
    case ORLAVEX_KIND.STRING:
      if (data.length >= 1) {
        var f = orlavex_read_text(data, 0), t = orlavex_read_text(data, f.next);
        // What the operator typed is kept: while it waits to be sent, and, for a password (whose
        // text the program never sends back), while the program holds the entry (its field
        // shows asterisks); an entry the program cleared empties the field.
        var w = typeof WIDGET !== "undefined" ? WIDGET[id] : undefined;
        var input = document.getElementById("string_" + id);
        var text = t.text;
        if (input && (orlavex_client.commands[id] || (w && w.is_password && f.text !== ""))) text = input.value;
        update_old_string(id, active, text);
      }
      break;
    case ORLAVEX_KIND.BUTTON:
      update_old_button(id, active);
      break;
    default:
      orlavex_draw(kind, id, active, data);
      break;
  }
}

/* ---- The page's display canvases: meters and graphs drawn from their update records ---- */

// The kinds drawn on a canvas (the generated script's WIDGETTYPE numbering).
var ORLAVEX_CANVAS = { WAVE: 1, MPX: 2, RF: 3, DISPLAYONE: 5, DISPLAYTWO: 6, MBBANDS: 15, SPECTRUM: 17, DCWAVE: 26 };
var ORLAVEX_COLOURS = { back: "#101010", bar: "#00c8ff", second: "#0078a0", reduction: "#ff8000", over: "#ff2020",
                        trace: "#00c8ff", peak: "#ffffff", grid: "#404040" };

// The canvas a display's box holds (Html5(id) names it by the parameter's identifier), its drawing
// surface sized to what the page shows of it.
function orlavex_canvas(id) {
  var c = document.getElementById(String(id));
  if (!c || c.tagName != "CANVAS") return null;
  var w = Math.max(1, Math.floor(c.clientWidth)), h = Math.max(1, Math.floor(c.clientHeight));
  if (c.width != w || c.height != h) { c.width = w; c.height = h; }
  return c;
}

// Graphs tell the program the size they are drawn at, with every request (meters need none).
function orlavex_graph_size_command(id) {
  var kind = orlavex_kind(id);
  if (kind === undefined || kind == ORLAVEX_CANVAS.DISPLAYONE || kind == ORLAVEX_CANVAS.DISPLAYTWO) return null;
  var drawn = false;
  for (var k in ORLAVEX_CANVAS) if (ORLAVEX_CANVAS[k] == kind) drawn = true;
  var c = drawn ? orlavex_canvas(id) : null;
  if (!c) return null;
  return [Math.min(c.width, 1024), Math.min(c.height, kind == ORLAVEX_CANVAS.SPECTRUM ? 256 : 1023)];
}

function orlavex_fraction(word) { return word == 0xFFFF ? -1 : Math.min(word / 16384, 1); }

// One bar of a meter: the level from the left, the second level behind it; the reduction from
// the right, or in gate mode (the third value is the gate's) a thin gate line along the bottom.
function orlavex_meter_row(g, y, h, w, level, second, third, gateMode, over) {
  if (second > 0) { g.fillStyle = ORLAVEX_COLOURS.second; g.fillRect(0, y, Math.round(second * w), h); }
  if (level > 0) { g.fillStyle = over ? ORLAVEX_COLOURS.over : ORLAVEX_COLOURS.bar; g.fillRect(0, y, Math.round(level * w), h); }
  if (third <= 0) return;
  var r = Math.round(third * w);
  g.fillStyle = gateMode ? ORLAVEX_COLOURS.grid : ORLAVEX_COLOURS.reduction;
  if (gateMode) g.fillRect(0, y + h - 2, r, 2);
  else g.fillRect(w - r, y + Math.floor(h / 3), r, Math.max(1, Math.floor(h / 3)));
}

// Columns of a raster drawn into w x h: per column its span code at data[at] (the top rows of the
// three coverage levels, then the bottom rows + 1 of levels 3, 2, 1; a top of 9999 is no trace),
// columns firstColumn on of a graph of graphWidth x graphHeight.
function orlavex_span_columns(g, data, at, columns, stride, firstColumn, graphWidth, graphHeight, w, h) {
  var sx = w / Math.max(graphWidth, 1), sy = h / Math.max(graphHeight, 1);
  g.fillStyle = ORLAVEX_COLOURS.trace;
  for (var c = 0; c < columns && at + 6 <= data.length; c++, at += stride) {
    var top = data[at], bottom = data[at + 5];
    if (top == 9999 || bottom <= top) continue;
    g.fillRect(Math.floor((firstColumn + c) * sx), top * sy, Math.max(1, Math.ceil(sx)), Math.max(1, (bottom - top) * sy));
  }
}

function orlavex_draw(kind, id, active, data) {
  var c = orlavex_canvas(id);
  if (!c) return;
  var g = c.getContext("2d"), w = c.width, h = c.height;
  switch (kind) {
    case ORLAVEX_CANVAS.DISPLAYONE:
      if (data.length < 5) return;
      g.clearRect(0, 0, w, h);
      orlavex_meter_row(g, 0, h, w, orlavex_fraction(data[0]), orlavex_fraction(data[1]), orlavex_fraction(data[2]), false,
                        false);
      break;
    case ORLAVEX_CANVAS.DISPLAYTWO:
      if (data.length < 11) return;
      g.clearRect(0, 0, w, h);
      var half = Math.floor(h / 2);
      // actual 1, 2, gray 1, 2, black (or gate) 1, 2, median 1, 2, gate mode, overflow 1, 2.
      orlavex_meter_row(g, 0, half - 1, w, orlavex_fraction(data[0]), orlavex_fraction(data[2]), orlavex_fraction(data[4]),
                        data[8] == 1, data[9] == 1);
      orlavex_meter_row(g, half, h - half, w, orlavex_fraction(data[1]), orlavex_fraction(data[3]),
                        orlavex_fraction(data[5]), data[8] == 1, data[10] == 1);
      break;
    case ORLAVEX_CANVAS.WAVE: case ORLAVEX_CANVAS.DCWAVE:
      // width, height, ghosting (or the capture's flag), scroll, first column, seconds (2 words),
      // then eight words a column from the first column on.
      if (data.length < 7 || data[0] < 1) return;
      var first = data[4], scroll = data[3];
      if (scroll > 0 && scroll < data[0]) {
        var sw = Math.floor(scroll * w / data[0]);
        g.drawImage(c, sw, 0, w - sw, h, 0, 0, w - sw, h);
      }
      var from = Math.floor(first * w / data[0]);
      g.fillStyle = ORLAVEX_COLOURS.back;
      g.fillRect(from, 0, w - from, h);
      orlavex_span_columns(g, data, 7, data[0] - first, 8, first, data[0], data[1], w, h);
      break;
    case ORLAVEX_CANVAS.MPX:
      // columns, height, then six words a column.
      if (data.length < 2 || data[0] < 1) return;
      g.fillStyle = ORLAVEX_COLOURS.back;
      g.fillRect(0, 0, w, h);
      orlavex_span_columns(g, data, 2, data[0], 6, 0, data[0], data[1], w, h);
      break;
    case ORLAVEX_CANVAS.SPECTRUM:
      // width, height, then per frame the word height - 1 and its points packed two a word.
      if (data.length < 3 || data[0] < 1) return;
      var frames = data[0], rows = data[1], p = 2, img = g.createImageData(Math.max(frames, 1), Math.max(rows, 1));
      for (var f = 0; f < frames && p < data.length; f++) {
        var n = data[p++] + 1;
        for (var r = 0; r < n && r < rows; r++) {
          var word = data[p + (r >> 1)], v = (r & 1) ? word & 0xFF : word >> 8, q = 4 * ((rows - 1 - r) * frames + f);
          img.data[q] = 0; img.data[q + 1] = v; img.data[q + 2] = Math.min(255, 2 * v); img.data[q + 3] = 255;
        }
        p += (n + 1) >> 1;
      }
      var off = document.createElement("canvas");
      off.width = img.width; off.height = img.height;
      off.getContext("2d").putImageData(img, 0, 0);
      g.imageSmoothingEnabled = false;
      g.drawImage(off, 0, 0, w, h);
      break;
    case ORLAVEX_CANVAS.RF:
      // width, height, width mask words, then width pairs of level and peak-hold rows.
      if (data.length < 2 || data[0] < 1) return;
      var cols = data[0], hh = Math.max(data[1], 1), base = 2 + cols;
      g.fillStyle = ORLAVEX_COLOURS.back;
      g.fillRect(0, 0, w, h);
      for (var x = 0; x < cols && base + 2 * x + 1 < data.length; x++) {
        var level = data[base + 2 * x], hold = data[base + 2 * x + 1], px = Math.floor(x * w / cols);
        g.fillStyle = ORLAVEX_COLOURS.trace;
        g.fillRect(px, level * h / hh, Math.max(1, Math.ceil(w / cols)), h - level * h / hh);
        g.fillStyle = ORLAVEX_COLOURS.peak;
        g.fillRect(px, hold * h / hh, Math.max(1, Math.ceil(w / cols)), 1);
      }
      break;
    case ORLAVEX_CANVAS.MBBANDS:
      // width, height, sets, bands, overlay flag; per set and band its flag and width curve rows.
      if (data.length < 5 || data[0] < 1) return;
      var width = data[0], height = Math.max(data[1], 1), sets = data[2], bands = data[3], at = 5;
      if (sets < 1 || bands < 1) return;
      g.fillStyle = ORLAVEX_COLOURS.back;
      g.fillRect(0, 0, w, h);
      for (var s = 0; s < sets; s++) {
        g.strokeStyle = s == 0 ? ORLAVEX_COLOURS.trace : ORLAVEX_COLOURS.reduction;
        for (var b = 0; b < bands && at + width < data.length; b++) {
          at++;  // the band's flag
          g.beginPath();
          for (var col = 0; col < width; col++) {
            var y = Math.min(data[at + col], height) * h / height, xx = col * w / width;
            if (col == 0) g.moveTo(xx, y); else g.lineTo(xx, y);
          }
          g.stroke();
          at += width;
        }
      }
      break;
  }
}

function orlavex_decode(buffer) {
  var view = new DataView(buffer), count = buffer.byteLength >> 1, words = new Array(count);
  for (var i = 0; i < count; i++) words[i] = view.getUint16(2 * i, true);
  var p = 0;
  while (p + 6 <= count) {
    var kind = words[p], length = words[p + 1] + words[p + 2] * 65536, id = words[p + 3], flags = words[p + 5];
    var start = p + 6;
    if (flags & 8) {  // a descriptor: the label, then the static description, which this client does not read
      break;
    }
    orlavex_apply(kind, id, flags, words.slice(start, start + length));
    p = start + length;
    if (words[p] == 9999) p++;
  }
}

function orlavex_request() {
  var c = orlavex_client, items = "";
  for (var i = 0; i < c.ids.length; i++) {
    var id = c.ids[i], word = id | (c.forced ? 0x10000 : 0);
    items += word.toString(16).toUpperCase();
    var cmd = c.commands[id] || orlavex_graph_size_command(id);
    if (cmd) items += "," + cmd.join(",");
    items += "/";
  }
  for (var extra in c.commands) {
    if (c.ids.indexOf(parseInt(extra, 10)) < 0) items += parseInt(extra, 10).toString(16).toUpperCase() + "," + c.commands[extra].join(",") + "/";
  }
  c.commands = {};
  c.forced = false;
  return "/update" + c.session + "/" + items;
}

function orlavex_has_commands() {
  for (var id in orlavex_client.commands) return true;
  return false;
}

// Sends the next request when none is out: at once when a control moved, else one interval
// after the last one.
function orlavex_schedule() {
  var c = orlavex_client;
  if (c.stopped || c.waiting || c.timer) return;
  var urgent = orlavex_has_commands();
  if (!urgent && c.ids.length == 0) return;
  if (!c.transport) {
    // The connection is made once the page has something to ask or send.
    if (!c.connecting) {
      c.connecting = true;
      orlavex_connect();
    }
    return;
  }
  var delay = urgent ? 0 : Math.max(0, c.lastSent + ORLAVEX_INTERVAL_MS - Date.now());
  c.timer = setTimeout(orlavex_send, delay);
}

function orlavex_send() {
  var c = orlavex_client;
  c.timer = 0;
  if (c.stopped || c.waiting) return;
  var path = orlavex_request();
  c.waiting = true;
  c.lastSent = Date.now();
  var number = ++c.requests;
  // A reply that never comes (the program went away without closing) is given up after 5 s.
  setTimeout(function () {
    if (c.waiting && c.requests == number) {
      c.waiting = false;
      c.forced = true;
      orlavex_schedule();
    }
  }, 5000);
  if (c.transport == "websocket") {
    c.socket.send(path);
    return;
  }
  fetch(path, { cache: "no-store" }).then(function (answer) {
    if (answer.status == 409) throw new Error("session ended");
    return answer.arrayBuffer();
  }).then(function (buffer) {
    c.failures = 0;
    orlavex_reply(buffer);
  }).catch(function (e) {
    c.waiting = false;
    c.forced = true;
    if (String(e.message) == "session ended") c.stopped = true;
    else if (++c.failures < 20) setTimeout(orlavex_schedule, 1000);
  });
}

function orlavex_reply(buffer) {
  var c = orlavex_client;
  c.waiting = false;
  orlavex_decode(buffer);
  c.replies++;
  orlavex_schedule();
}

// The WebSocket: every message is a request path; every reply starts with two bytes, 0 for an
// update reply, else the status of an error (409: the session has ended).
function orlavex_connect() {
  var c = orlavex_client;
  if (typeof WebSocket === "undefined" || !window.WebSocket ||
      (typeof WEBSOCKETS_SUPPORTED !== "undefined" && !WEBSOCKETS_SUPPORTED)) {
    c.transport = "poll";
    c.connecting = false;
    orlavex_schedule();
    return;
  }
  var socket;
  try {
    // The stream names the page's session: with password protection on the server opens it
    // only for a session that logged in (the page polls until then).
    socket = new WebSocket((location.protocol == "https:" ? "wss://" : "ws://") + location.host + "/?" + c.session);
  } catch (e) {
    c.transport = "poll";
    c.connecting = false;
    orlavex_schedule();
    return;
  }
  socket.binaryType = "arraybuffer";
  c.socket = socket;
  socket.onopen = function () {
    c.connecting = false;
    c.transport = "websocket";
    c.opened = true;
    c.failures = 0;
    c.waiting = false;
    c.forced = true;
    orlavex_schedule();
  };
  socket.onmessage = function (event) {
    if (!(event.data instanceof ArrayBuffer) || event.data.byteLength < 2) return;
    var status = new DataView(event.data).getUint16(0, false);
    if (status == 409) {
      c.stopped = true;
      socket.close();
      return;
    }
    if (status != 0) {
      c.waiting = false;
      orlavex_schedule();
      return;
    }
    orlavex_reply(event.data.slice(2));
  };
  socket.onclose = function () {
    if (c.socket !== socket) return;
    c.socket = null;
    c.connecting = false;
    c.waiting = false;
    c.forced = true;
    if (c.timer) { clearTimeout(c.timer); c.timer = 0; }
    if (c.stopped) return;
    if (!c.opened) {
      // No WebSocket from this server: plain requests instead.
      c.transport = "poll";
      orlavex_schedule();
      return;
    }
    c.transport = "";
    if (++c.failures < 20) {
      c.connecting = true;
      setTimeout(orlavex_connect, 1000);
    }
  };
}

// The widget kinds this client shows new values of.
function orlavex_live_kind(kind) {
  switch (kind) {
    case ORLAVEX_KIND.SLIDER: case ORLAVEX_KIND.BOOL_CHECK: case ORLAVEX_KIND.HEX: case ORLAVEX_KIND.DEC:
    case ORLAVEX_KIND.STRING: case ORLAVEX_KIND.ENUM: case ORLAVEX_KIND.BOOL_SWITCH: case ORLAVEX_KIND.ENUMACTION2:
    case ORLAVEX_KIND.BUTTON: case ORLAVEX_KIND.BOOL_STATUS:
      return true;
  }
  // The meters and graphs drawn on the page's canvases.
  for (var k in ORLAVEX_CANVAS) if (ORLAVEX_CANVAS[k] == kind) return true;
  return false;
}

function orlavex_start() {
  var c = orlavex_client;
  if (c.started) return;
  c.started = true;
  c.session = orlavex_session_of_page();
  if (typeof WIDGET !== "undefined") {
    for (var id in WIDGET) {
      if (!orlavex_live_kind(orlavex_kind(id))) continue;
      if (document.getElementById("external_" + id) || document.getElementById("slider_" + id)) c.ids.push(parseInt(id, 10));
    }
  }
  orlavex_schedule();
}

if (document.readyState === "complete") orlavex_start();
else window.addEventListener("load", orlavex_start);
