/* The modern web interface of Orlavex: the window's pages in a browser.

   It reads the layout document ("layout.json", the same document the window is built from) and
   the session's widget table ("objects.js": GUI_INDEX, the session; T, the web widget kind of
   every parameter), builds the navigation and the pages, and keeps every widget of the open page
   live over the program's WebSocket (plain "/update" requests where the browser has none): a
   request names the page's widgets, a reply carries a record for each one that changed.
   Records are 16-bit words: kind, length (two words), identifier, sub-index, flags (1 active,
   2 access, 4 included in this session's view, 8 a descriptor with the label follows), then the
   data. Plain modern JavaScript, no library. */
"use strict";

(() => {
  const PREFIX = window.orlavexPrefix || "/";
  const BASE = window.orlavexInstancePrefix || PREFIX;
  const KIND = typeof WIDGETTYPE !== "undefined" ? WIDGETTYPE : {
    OMITTED: 0, WAVE: 1, MPX: 2, RF: 3, PEQ: 4, DISPLAYONE: 5, DISPLAYTWO: 6, SLIDER: 7, BOOL_CHECK: 8, HEX: 9,
    DEC: 10, STRING: 11, ENUM: 12, BOOL_SWITCH: 13, ENUMACTION2: 14, MBBANDS: 15, BUTTON: 16, SPECTRUM: 17,
    ENUMACTION2A: 18, VARNOKKOEKERROR: 19, QUILLEXRECEIVER: 20, HEADER: 21, DISPLAYDBS: 22, LINK: 23,
    BOOL_STATUS: 24, LISTMANAGER: 25, DCWAVE: 26 };
  const GRAPH_KINDS = new Set([KIND.WAVE, KIND.MPX, KIND.RF, KIND.PEQ, KIND.MBBANDS, KIND.SPECTRUM, KIND.DCWAVE,
                               KIND.QUILLEXRECEIVER]);
  const LIVE_KINDS = new Set([...GRAPH_KINDS, KIND.DISPLAYONE, KIND.DISPLAYTWO]);
  const KNOWN_KINDS = new Set(Object.values(KIND));
  // The user accounts' items of a view v (each identifier plus v): user name, password, the
  // log-in and log-out buttons and the name of who is logged in; and the protection switch.
  const LOGIN = { user: 13573, password: 13623, login: 13673, loggedIn: 13723, logout: 13773 };
  const PROTECTION_ON = 7854;
  // At most one request in flight; the next one an interval after the last (sooner when a
  // control moved): 5 a second, 10 while the page shows meters or graphs.
  const INTERVAL_MS = 200, LIVE_INTERVAL_MS = 100, LAYOUT_TIMEOUT_MS = 12000;

  const $ = (tag, cls, text) => {
    const e = document.createElement(tag);
    if (cls) e.className = cls;
    if (text !== undefined) e.textContent = text;
    return e;
  };

  const app = {
    // The session as the decimal text the program wrote (more digits than a number holds exactly).
    session: typeof GUI_INDEX !== "undefined" ? String(GUI_INDEX) : "-1",
    // Whether the program opens a stream for the session (with protection on, only once it
    // logged in); the widget table says so, and a log-in changes it.
    streams: typeof WEBSOCKETS_SUPPORTED === "undefined" || !!WEBSOCKETS_SUPPORTED,
    view: typeof GUI_VIEW !== "undefined" ? GUI_VIEW : -1,
    salt: typeof PASSWORD_SALT !== "undefined" ? PASSWORD_SALT : ["", ""],
    kinds: typeof T !== "undefined" ? T : {},
    pages: [], byUrl: new Map(), byId: new Map(), current: null,
    params: new Map(),         // identifier -> { kind, label, flags, value, views: [] }
    pageIds: [],               // the identifiers the open page asks for
    commands: new Map(),       // identifier -> command words waiting to be sent
    socket: null, transport: "", waiting: false, timer: 0, lastSent: 0, requests: 0, replies: 0,
    reconnects: 0, failures: 0, unknownKinds: [], protection: false, signedIn: false, loggedIn: "", renewing: null,
  };
  window.orlavexApp = app;

  // ---------------------------------------------------------------- parameters and records

  const param = id => {
    let p = app.params.get(id);
    if (!p) {
      const kind = app.kinds[id];
      p = { id, kind: kind === undefined ? -1 : kind, label: null, flags: 0, need: 2, data: null, views: [],
            scale: null, setup: null };
      app.params.set(id, p);
    }
    return p;
  };
  const caption = id => {
    const p = app.params.get(id);
    return p && p.label !== null ? p.label : "";
  };

  // A text of a record: its length, then its bytes two to a word, the first in the high byte.
  const readText = (w, at) => {
    const n = w[at] || 0, bytes = new Uint8Array(n);
    for (let i = 0; i < n; i++) {
      const word = w[at + 1 + (i >> 1)] || 0;
      bytes[i] = i & 1 ? word & 0xFF : word >> 8;
    }
    let text;
    try { text = new TextDecoder("utf-8", { fatal: true }).decode(bytes); }
    catch (e) { text = new TextDecoder("latin1").decode(bytes); }
    return { text, next: at + 1 + ((n + 1) >> 1) };
  };
  const word32 = (w, at) => ((w[at] || 0) + (w[at + 1] || 0) * 65536) | 0;

  const textWords = text => {
    const bytes = new TextEncoder().encode(text);
    return [bytes.length, ...bytes];
  };
  const floatBits = f => new Int32Array(new Float32Array([f]).buffer)[0];

  function decodeReply(buffer) {
    const n = buffer.byteLength >> 1, view = new DataView(buffer), w = new Array(n);
    for (let i = 0; i < n; i++) w[i] = view.getUint16(2 * i, true);
    let p = 0;
    while (p + 6 <= n) {
      const length = w[p + 1] + w[p + 2] * 65536, id = w[p + 3], flags = w[p + 5];
      const data = w.slice(p + 6, p + 6 + length);
      p += 6 + length;
      if (w[p] === 9999) p++;
      const q = app.params.get(id);
      if (!q) continue;
      if (flags & 8) {
        const label = readText(data, 0);
        q.label = label.text.split("|")[0];
        q.setup = data.slice(label.next);
        if (q.need > 1) q.need = 1;  // the value follows in the next forced request
        q.flags = flags;
        for (const v of q.views) { v.label(q); v.state(q); }
        continue;
      }
      q.flags = flags;
      q.data = data;
      if (q.need > 0) q.need = 0;
      for (const v of q.views) {
        try { v.update(data, q); } catch (e) { console.warn("record of " + id + " not shown: " + e.message); }
      }
    }
    afterUpdate();
  }

  // ---------------------------------------------------------------- the connection

  function requestPath() {
    let items = "";
    for (const id of app.pageIds) {
      const p = param(id);
      let word = id;
      if (p.need === 2) word |= 0x30000;      // descriptor (the label) and force
      else if (p.need === 1) word |= 0x10000; // force: the whole value
      items += word.toString(16).toUpperCase();
      const size = p.views.length && p.views[0].size ? p.views[0].size() : null;
      if (size) items += "," + size[0] + "," + size[1];
      const cmd = app.commands.get(id);
      if (cmd && !size) items += "," + cmd.join(",");
      items += "/";
    }
    for (const [id, cmd] of app.commands) {
      if (app.pageIds.includes(id) && !(param(id).views[0] && param(id).views[0].size)) continue;
      items += id.toString(16).toUpperCase() + "," + cmd.join(",") + "/";
    }
    app.commands.clear();
    return "/update" + app.session + "/" + items;
  }

  function schedule() {
    if (app.waiting || app.timer || !app.transport) return;
    const live = app.pageIds.some(id => LIVE_KINDS.has(param(id).kind));
    const urgent = app.commands.size > 0;
    const delay = urgent ? 0 : Math.max(0, app.lastSent + (live ? LIVE_INTERVAL_MS : INTERVAL_MS) - Date.now());
    app.timer = setTimeout(send, delay);
  }

  function send() {
    app.timer = 0;
    if (app.waiting || !app.transport || document.hidden && app.commands.size === 0) {
      if (document.hidden) app.timer = setTimeout(send, 1000);
      return;
    }
    const path = requestPath();
    app.waiting = true;
    app.lastSent = Date.now();
    const number = ++app.requests;
    setTimeout(() => {  // a reply that never comes is given up after 5 s
      if (app.waiting && app.requests === number) { app.waiting = false; forceAll(); schedule(); }
    }, 5000);
    if (app.transport === "websocket") {
      app.socket.send(path);
      return;
    }
    fetch(BASE + path.substring(1), { cache: "no-store" }).then(answer => {
      if (answer.status === 409) { app.waiting = false; renewSession(); return null; }
      if (!answer.ok) throw new Error("status " + answer.status);
      return answer.arrayBuffer();
    }).then(buffer => {
      if (!buffer) return;
      app.waiting = false;
      app.failures = 0;
      app.replies++;
      showConnection("live");
      decodeReply(buffer);
      schedule();
    }).catch(() => {
      app.waiting = false;
      showConnection("lost");
      setTimeout(schedule, Math.min(3000, 500 * ++app.failures));
    });
  }

  function forceAll() {
    for (const p of app.params.values()) if (p.need === 0) p.need = 1;
  }

  function connect() {
    if (!window.WebSocket || !app.streams) {
      app.transport = "poll";
      schedule();
      return;
    }
    // The stream names the session: with password protection on the server opens it only for a
    // session that logged in (for any other, objects.js says WEBSOCKETS_SUPPORTED = false and the
    // page polls).
    const url = (location.protocol === "https:" ? "wss://" : "ws://") + location.host + BASE + "?" + app.session;
    let socket;
    try { socket = new WebSocket(url); } catch (e) { app.transport = "poll"; schedule(); return; }
    socket.binaryType = "arraybuffer";
    app.socket = socket;
    let opened = false;
    socket.onopen = () => {
      opened = true;
      app.transport = "websocket";
      app.waiting = false;
      app.failures = 0;
      forceAll();
      showConnection("live");
      schedule();
    };
    socket.onmessage = event => {
      if (!(event.data instanceof ArrayBuffer) || event.data.byteLength < 2) return;
      const status = new DataView(event.data).getUint16(0, false);
      app.waiting = false;
      if (status === 409) { renewSession(); return; }
      if (status !== 0) { schedule(); return; }
      app.replies++;
      decodeReply(event.data.slice(2));
      schedule();
    };
    socket.onclose = () => {
      if (app.socket !== socket) return;
      app.socket = null;
      app.transport = "";
      app.waiting = false;
      if (app.timer) { clearTimeout(app.timer); app.timer = 0; }
      showConnection("lost");
      app.reconnects++;
      // The program may be restarting: try again quickly.
      if (opened) { setTimeout(connect, 300); return; }
      // No stream: the program is away, or it opens none for this session (one it no longer
      // knows after a restart, or, with protection on, one that has not logged in). Plain
      // requests wait for it and find out which: an unknown session is renewed, and the new one
      // opens a stream again where the program offers one.
      app.transport = "poll";
      setTimeout(schedule, Math.min(3000, 300 * ++app.failures));
    };
  }

  // A session that the program no longer knows (it restarted, or a newer client took its
  // place): a new one from the widget table, then every value again. With protection on the new
  // session has not logged in: the log-in form is offered again, and the page polls until the
  // log-in opens a stream for it.
  function renewSession() {
    if (app.renewing) return;
    const transport = app.transport;
    app.transport = "";
    app.renewing = fetch(BASE + "objects.js", { cache: "no-store" }).then(r => r.text()).then(text => {
      const m = /GUI_INDEX = "(-?[0-9]+)"/.exec(text), v = /GUI_VIEW = (-?[0-9]+)/.exec(text);
      if (m) app.session = m[1];
      const view = v ? parseInt(v[1], 10) : app.view;
      if (view !== app.view) closeLogin();
      app.view = view;
      app.streams = !/WEBSOCKETS_SUPPORTED = false/.test(text);
      app.loginDismissed = false;
      const s = /PASSWORD_SALT = \["((?:[^"\\]|\\.)*)", "((?:[^"\\]|\\.)*)"\]/.exec(text);
      if (s) app.salt = [JSON.parse('"' + s[1] + '"'), JSON.parse('"' + s[2] + '"')];
      for (const p of app.params.values()) p.need = p.need === 2 ? 2 : 1;
      app.renewing = null;
      setPageIds();
      if (app.socket && app.socket.readyState === WebSocket.OPEN) app.transport = "websocket";
      else if (app.streams && window.WebSocket && !app.socket) { connect(); return; }
      else app.transport = transport || "poll";
      schedule();
    }).catch(() => {
      app.renewing = null;
      app.transport = transport;
      setTimeout(renewSession, 1000);
    });
  }

  const command = (id, words) => {
    const p = param(id);
    if (!isEditable(p) || lockedOut(id)) return;  // greyed, or not this session's to change
    app.commands.set(id, words);
    schedule();
  };

  function showConnection(state) {
    const e = document.getElementById("connection");
    if (!e) return;
    e.className = "connection " + state;
    e.textContent = state === "live" ? (app.transport === "websocket" ? "Live" : "Live (polling)") : "Reconnecting\u2026";
  }

  // ---------------------------------------------------------------- widgets

  // A widget shows while its parameter is active for this view (shown, enabled and a member of
  // the view), greyed without its access, and takes input only while included in the view.
  const isShown = p => (p.flags & 1) !== 0;
  const hasAccess = p => (p.flags & 2) !== 0;
  const isEditable = p => (p.flags & 6) === 6;
  // While protection is on and nobody is logged in, only the log-in form takes input.
  const loginItem = id => app.view >= 0 && Object.values(LOGIN).some(base => base + app.view === id);
  const lockedOut = id => app.protection && !app.signedIn && !loginItem(id);

  function baseView(p, el) {
    el.hidden = true;  // until the first record says whether it is shown
    return {
      el,
      label(q) { const c = el.querySelector(".caption"); if (c) c.textContent = q.label; },
      update(w, q) { this.state(q); },
      state(q) {
        el.hidden = !isShown(q) && !this.alwaysShown;
        el.classList.toggle("disabled", !hasAccess(q));
        el.classList.toggle("locked", !(q.flags & 4));
        for (const c of el.querySelectorAll("input, select, button")) c.disabled = !isEditable(q) || lockedOut(q.id);
      },
    };
  }

  function sliderView(p) {
    const el = $("div", "widget slider");
    const head = $("div", "row");
    head.append($("span", "caption", caption(p.id)), $("span", "value"));
    const track = $("div", "track");
    const range = $("input");
    range.type = "range"; range.min = 0; range.max = 1000; range.step = 1; range.value = 0;
    const minus = $("button", "step", "\u2212"), plus = $("button", "step", "+");
    minus.title = "One step down"; plus.title = "One step up";
    track.append(minus, range, plus);
    el.append(head, track);
    const v = baseView(p, el);
    let dragging = false, count = 0;
    range.addEventListener("input", () => {
      dragging = true;
      command(p.id, [1, floatBits(range.value / range.max), 0]);
    });
    range.addEventListener("change", () => { dragging = false; });
    const step = d => command(p.id, [2, floatBits(d), 1]);
    minus.addEventListener("click", () => step(-1));
    plus.addEventListener("click", () => step(1));
    v.update = (w, q) => {
      if (w.length < 7) return;
      count = word32(w, 0);
      const position = word32(w, 2);
      const field = readText(w, 6);
      el.querySelector(".value").textContent = field.text;
      if (count > 0 && !dragging) { range.max = count; range.value = position; }
      v.state(q);
    };
    return v;
  }

  function numberFieldView(p) {
    const el = $("div", "widget field");
    const input = $("input");
    input.type = "text";
    input.spellcheck = false;
    el.append($("span", "caption", caption(p.id)), input);
    const v = baseView(p, el);
    input.addEventListener("change", () => command(p.id, [3, ...textWords(input.value)]));
    v.update = (w, q) => {
      if (w.length < 7) return;
      const field = readText(w, 6), value = readText(w, field.next);
      if (document.activeElement !== input) input.value = value.text || field.text;
      v.state(q);
    };
    return v;
  }

  function switchView(p, status) {
    const el = $("div", "widget switch" + (status ? " status" : ""));
    const button = $("button", "toggle");
    button.setAttribute("role", "switch");
    button.append($("span", "knob"));
    el.append(button, $("span", "caption", caption(p.id)));
    const v = baseView(p, el);
    let on = false;
    if (!status) button.addEventListener("click", () => command(p.id, [on ? 0 : 1]));
    v.update = (w, q) => {
      if (w.length >= 1) on = w[0] !== 0;
      button.setAttribute("aria-checked", on ? "true" : "false");
      el.classList.toggle("on", on);
      v.state(q);
      if (status) button.disabled = true;
    };
    return v;
  }

  function enumView(p) {
    const el = $("div", "widget choice");
    const select = $("select");
    el.append($("span", "caption", caption(p.id)), select);
    const v = baseView(p, el);
    let value = null;
    select.addEventListener("change", () => {
      const x = parseInt(select.value, 10) | 0;
      command(p.id, [x & 0xFFFF, (x >>> 16) & 0xFFFF]);
    });
    v.update = (w, q) => {
      let at = 0;
      if (w[at++] === 1) { value = word32(w, at); at += 2; }
      if (at < w.length) {
        const n = w[at++];
        select.textContent = "";
        for (let i = 0; i < n && at < w.length; i++) {
          const o = $("option");
          o.value = String(word32(w, at)); at += 2;
          at++;  // the option's level
          o.disabled = w[at++] === 0;
          const t = readText(w, at); at = t.next;
          o.textContent = t.text;
          select.append(o);
        }
      }
      if (value !== null) select.value = String(value);
      v.state(q);
    };
    return v;
  }

  // The digest a password is sent as: SHA-256 of the user name, the salt's middle, the
  // password and its tail, in hex (what the program stores).
  async function passwordDigest(user, password) {
    const bytes = new TextEncoder().encode(user + app.salt[0] + password + app.salt[1]);
    if (crypto.subtle) {
      const d = new Uint8Array(await crypto.subtle.digest("SHA-256", bytes));
      return [...d].map(b => b.toString(16).padStart(2, "0")).join("");
    }
    return sha256Hex(bytes);
  }

  // A text field; a password field (its description says so) sends the digest made with the
  // text of the field it is hashed with (its description names it).
  function textView(p) {
    const el = $("div", "widget field");
    const input = $("input");
    input.type = "text";
    input.spellcheck = false;
    el.append($("span", "caption", caption(p.id)), input);
    const v = baseView(p, el);
    const setup = () => param(p.id).setup || [];
    const isPassword = () => setup().length >= 2 && setup()[1] === 1;
    input.addEventListener("change", async () => {
      let text = input.value;
      if (isPassword() && text !== "") {
        const partner = setup().length >= 6 ? word32(setup(), 4) : -1;
        let user = "";
        const field = partner > 0 ? document.querySelector('[data-param="' + partner + '"] input') : null;
        if (field) user = field.value;
        else if (partner > 0 && app.params.get(partner) && app.params.get(partner).data) {
          const d = app.params.get(partner).data, first = readText(d, 0);
          user = first.next < d.length ? readText(d, first.next).text : "";
        }
        text = await passwordDigest(user, text);
      }
      command(p.id, textWords(text));
    });
    v.label = q => {
      el.querySelector(".caption").textContent = q.label;
      if (isPassword()) input.type = "password";
    };
    v.update = (w, q) => {
      if (w.length >= 1) {
        const field = readText(w, 0), value = readText(w, field.next);
        if (document.activeElement !== input && !(isPassword() && input.value)) input.value = value.text;
      }
      v.state(q);
    };
    return v;
  }

  function buttonView(p) {
    const el = $("div", "widget push");
    const button = $("button", "caption", caption(p.id));
    el.append(button);
    const v = baseView(p, el);
    button.addEventListener("click", () => command(p.id, [1]));
    v.label = q => { button.textContent = q.label; };
    v.update = (w, q) => v.state(q);
    return v;
  }

  // Meters: the fractions of the meter's scale (16384 the top; 65535 none) of the level, the
  // gray level, the peak and the median.
  const fraction = x => x === 0xFFFF ? null : Math.min(x / 16384, 1);
  function meterView(p, channels, scaleParam) {
    const el = $("div", "widget meter");
    el.append($("span", "caption", caption(p.id)));
    const bars = [];
    for (let c = 0; c < channels; c++) {
      const bar = $("div", "bar");
      const fill = $("div", "fill"), peak = $("div", "peak");
      bar.append(fill, peak);
      el.append(bar);
      bars.push({ fill, peak });
    }
    if (scaleParam) el.append(scaleView(param(scaleParam)).el);
    const v = baseView(p, el);
    const set = (b, level, top) => {
      b.fill.style.width = (level === null ? 0 : level * 100).toFixed(1) + "%";
      b.peak.style.left = (top === null ? 0 : top * 100).toFixed(1) + "%";
      b.peak.hidden = top === null;
    };
    v.update = (w, q) => {
      if (channels === 1 && w.length >= 4) set(bars[0], fraction(w[0]), fraction(w[2]));
      if (channels === 2 && w.length >= 6) {
        set(bars[0], fraction(w[0]), fraction(w[4]));
        set(bars[1], fraction(w[1]), fraction(w[5]));
      }
      el.dataset.level = w.length ? String(w[0]) : "";
      v.state(q);
    };
    return v;
  }

  function scaleView(p) {
    const el = $("div", "widget scale");
    const v = baseView(p, el);
    v.label = q => {
      // The scale's range, start and steps from its description (five 32-bit words).
      const s = q.setup;
      if (!s || s.length < 10) return;
      const range = Math.abs(word32(s, 2)), start = word32(s, 4), stepSize = Math.abs(word32(s, 6)) || 10;
      if (!range) return;
      el.textContent = "";
      for (let x = 0; x <= range + 0.001; x += stepSize) {
        const t = $("span", "tick", String(start - x));
        t.style.left = (100 - (x / range) * 100).toFixed(1) + "%";
        el.append(t);
      }
    };
    return v;
  }

  function headerView(p) {
    const el = $("div", "widget header");
    el.append($("span", "caption", caption(p.id)));
    const v = baseView(p, el);
    v.update = (w, q) => v.state(q);
    return v;
  }

  function linkView(p) {
    const el = $("div", "widget push");
    const a = $("a", "link caption", caption(p.id));
    el.append(a);
    const v = baseView(p, el);
    v.label = q => {
      a.textContent = q.label;
      if (!q.setup) return;
      const target = readText(q.setup, 0).text.replace(/^\//, "");
      const upload = q.setup[readText(q.setup, 0).next] === 1;
      if (target.startsWith("download/preset/")) {
        a.href = BASE + "download/preset" + app.session + "/" + target.substring(16);
        a.setAttribute("download", "");
      } else if (upload && target.startsWith("upload/preset/")) {
        a.href = BASE + "presets/" + target.substring(14).split("/")[0] + "?" + app.session;
        a.target = "_blank";
      } else {
        a.href = BASE + target;
      }
    };
    return v;
  }

  // A caption and a text that read() takes from the record (null: the text shown stays).
  function textDisplayView(p, cls, read) {
    const el = $("div", "widget plain" + (cls ? " " + cls : ""));
    el.append($("span", "caption", caption(p.id)), $("span", "value"));
    const v = baseView(p, el);
    v.update = (w, q) => {
      const text = read(w);
      if (text !== null) el.querySelector(".value").textContent = text;
      v.state(q);
    };
    return v;
  }
  // A text display's record holds its two texts; the preset display's its counts, flags and
  // the active preset's text; a list's the number of entries in use.
  const plainView = p => textDisplayView(p, "", w => {
    if (w.length < 2) return null;
    const first = readText(w, 0);
    return first.next < w.length ? readText(w, first.next).text : null;
  });
  const presetsView = p => textDisplayView(p, "presets", w => (w.length >= 4 ? readText(w, 3).text : null));
  const listView = p => textDisplayView(p, "", w => (w.length >= 2 ? word32(w, 0) + " in use" : null));

  // ---- displays drawn from the graph records

  function graphView(p) {
    const el = $("div", "widget graph");
    el.append($("span", "caption", caption(p.id)));
    const canvas = $("canvas");
    el.append(canvas);
    const v = baseView(p, el);
    const ctx = canvas.getContext("2d");
    let image = null;
    v.size = () => {
      const w = Math.max(16, Math.min(1024, Math.floor(canvas.clientWidth || 320)));
      const h = Math.max(16, Math.min(256, Math.floor(canvas.clientHeight || 120)));
      return [w, h];
    };
    const fit = (w, h) => {
      if (canvas.width !== w || canvas.height !== h) { canvas.width = w; canvas.height = h; image = null; }
      if (!image) image = ctx.createImageData(w, h);
      return image;
    };
    const put = (img, x, y, r, g, b) => {
      if (x < 0 || y < 0 || x >= img.width || y >= img.height) return;
      const i = 4 * (y * img.width + x);
      img.data[i] = r; img.data[i + 1] = g; img.data[i + 2] = b; img.data[i + 3] = 255;
    };
    const clearColumn = (img, x) => {
      for (let y = 0; y < img.height; y++) put(img, x, y, 12, 20, 28);
    };
    // Span codes: tops of intensity levels 1 to 3, then the bottoms (+1) of levels 3 to 1.
    const drawSpans = (img, x, s) => {
      const shades = [[60, 110, 160], [110, 170, 220], [190, 230, 255]];
      clearColumn(img, x);
      for (let level = 0; level < 3; level++) {
        const top = s[level], bottom = s[5 - level];
        for (let y = top; y < bottom && y < img.height; y++) put(img, x, y, ...shades[level]);
      }
    };
    const line = (values, toY, colour) => {
      ctx.strokeStyle = colour;
      ctx.beginPath();
      values.forEach((value, x) => { const y = toY(value); x ? ctx.lineTo(x, y) : ctx.moveTo(x, y); });
      ctx.stroke();
    };
    v.update = (w, q) => {
      v.state(q);
      if (w.length < 2) return;
      const width = w[0], height = w[1];
      if (!width || !height || width > 4096 || height > 4096) return;
      switch (q.kind) {
        case KIND.WAVE: case KIND.DCWAVE: {
          // Header: active, scroll, first column, two words of time; then eight words a column.
          if (w.length < 7) return;
          const img = fit(width, height);
          const scroll = w[3], first = w[4];
          if (scroll > 0 && scroll < width) {
            for (let y = 0; y < height; y++) {
              const row = 4 * y * width;
              img.data.copyWithin(row, row + 4 * scroll, row + 4 * width);
            }
          }
          for (let x = first, at = 7; x < width && at + 8 <= w.length; x++, at += 8) drawSpans(img, x, w.slice(at, at + 6));
          ctx.putImageData(img, 0, 0);
          break;
        }
        case KIND.MPX: {
          const img = fit(Math.max(width, 1), height);
          for (let x = 0, at = 2; x < width && at + 6 <= w.length; x++, at += 6) drawSpans(img, x, w.slice(at, at + 6));
          ctx.putImageData(img, 0, 0);
          break;
        }
        case KIND.SPECTRUM: {
          // Frames, oldest first: the word height - 1, then the points' bytes two to a word.
          const img = fit(width, height);
          let at = 2;
          for (let x = 0; x < width && at < w.length; x++) {
            const points = w[at++] + 1, words = (points + 1) >> 1;
            for (let y = 0; y < points && y < height; y++) {
              const word = w[at + (y >> 1)] || 0, b = y & 1 ? word & 0xFF : word >> 8;
              put(img, x, y, b, Math.min(255, b * 1.5), 80 + (b >> 1));
            }
            at += words;
          }
          ctx.putImageData(img, 0, 0);
          break;
        }
        case KIND.RF: {
          // The mask row of every column, then each column's level and peak-hold rows.
          canvas.width = width; canvas.height = height;
          ctx.fillStyle = "#0c141c"; ctx.fillRect(0, 0, width, height);
          const mask = w.slice(2, 2 + width), levels = [], peaks = [];
          for (let x = 0; x < width; x++) { levels.push(w[2 + width + 2 * x]); peaks.push(w[3 + width + 2 * x]); }
          line(mask, y => y, "#c05050");
          line(peaks, y => y, "#7090b0");
          line(levels, y => y, "#b0e0ff");
          break;
        }
        case KIND.MBBANDS: {
          // Sets, bands, overlay flag; per set and band a flag word and one row per column.
          canvas.width = width; canvas.height = height;
          ctx.fillStyle = "#0c141c"; ctx.fillRect(0, 0, width, height);
          const sets = w[2], bands = w[3];
          let at = 5;
          const colours = ["#f0a040", "#60c0f0", "#a0e070", "#e070c0", "#f0e060", "#70f0d0", "#c0a0ff", "#ff8080", "#b0b0b0"];
          for (let s = 0; s < sets && s < 2; s++) {
            for (let b = 0; b < bands && at + 1 + width <= w.length; b++) {
              at++;  // the band's flag
              line(w.slice(at, at + width), y => y, colours[b % colours.length]);
              at += width;
            }
          }
          break;
        }
        case KIND.PEQ: {
          // Level, percentage flag, overlay flag, the overlay (33 bands), then the curves at
          // 44.1 and 48 kHz, 512 a unit around 32768.
          canvas.width = Math.max(width, 2); canvas.height = height;
          ctx.fillStyle = "#0c141c"; ctx.fillRect(0, 0, canvas.width, height);
          let at = 2 + 3;
          if (w[4] && at < w.length) at += (w[at] || 0) + 1;
          if (at >= w.length || w[at] === 0) { if (v.curve) line(v.curve, v.toY, "#f0a040"); break; }
          const bands = w[at++];
          at += bands;
          const half = w[at++] || 0;
          at += half;  // the 44.1 kHz curve; the 48 kHz one is drawn
          const m = w[at++] || 0, curve = w.slice(at, at + m);
          if (!m) break;
          const picked = [];
          for (let x = 0; x < canvas.width; x++) {
            const i = Math.floor(Math.pow(m, x / canvas.width)) - 1;
            picked.push(curve[Math.max(0, Math.min(m - 1, i))]);
          }
          v.curve = picked;
          v.toY = value => height / 2 - ((value - 32768) / 512) * (height / 40);
          line(picked, v.toY, "#f0a040");
          break;
        }
        default: break;
      }
    };
    return v;
  }

  function makeView(id, options) {
    const p = param(id);
    let v;
    switch (p.kind) {
      case KIND.SLIDER: v = sliderView(p); break;
      case KIND.HEX: case KIND.DEC: v = numberFieldView(p); break;
      case KIND.BOOL_CHECK: case KIND.BOOL_SWITCH: v = switchView(p, false); break;
      case KIND.BOOL_STATUS: v = switchView(p, true); break;
      case KIND.ENUM: case KIND.ENUMACTION2: v = enumView(p); break;
      case KIND.STRING: v = textView(p); break;
      case KIND.BUTTON: v = buttonView(p); break;
      case KIND.DISPLAYONE: v = meterView(p, 1, options && options.scale); break;
      case KIND.DISPLAYTWO: v = meterView(p, 2, options && options.scale); break;
      case KIND.DISPLAYDBS: v = scaleView(p); break;
      case KIND.HEADER: v = headerView(p); break;
      case KIND.ENUMACTION2A: v = presetsView(p); break;
      case KIND.LINK: v = linkView(p); break;
      case KIND.LISTMANAGER: v = listView(p); break;
      case KIND.OMITTED: case KIND.VARNOKKOEKERROR: v = plainView(p); break;
      default:
        if (GRAPH_KINDS.has(p.kind)) { v = graphView(p); break; }
        app.unknownKinds.push({ id, kind: p.kind });
        console.error("Unknown widget kind " + p.kind + " of parameter " + id);
        v = plainView(p);
    }
    v.el.dataset.param = String(id);
    v.el.dataset.kind = String(p.kind);
    p.views.push(v);
    if (p.label !== null) { v.label(p); v.state(p); }
    // A page opened again asks for every value of its widgets anew.
    if (p.need === 0) p.need = 1;
    return v;
  }

  // ---------------------------------------------------------------- the layout document

  const list = x => x === null || x === undefined ? [] : Array.isArray(x) ? x : typeof x === "object" ? Object.values(x) : [x];
  const known = id => typeof id === "number" && id !== -1 && app.kinds[id] !== undefined;

  function readPages(entries, parent, depth) {
    for (const e of list(entries)) {
      if (!e || typeof e !== "object" || !known(e.page)) continue;
      const url = (parent ? parent.url : "") + (e.url || "");
      const page = { id: e.page, url: url || "/", entry: e, parent, children: [], depth };
      app.pages.push(page);
      app.byUrl.set(page.url, page);
      if (!app.byId.has(page.id)) app.byId.set(page.id, page);
      (parent ? parent.children : app.top).push(page);
      readPages(list(e.pageContents).filter(c => c && typeof c === "object" && !("section" in c) && "page" in c),
                page, depth + 1);
    }
  }

  // The widgets of a list of widget entries, into a container.
  function buildWidgets(entries, into, ids) {
    for (const e of list(entries)) {
      if (!e || typeof e !== "object") continue;
      if ("widget" in e) {
        if (e.widget === -1) { into.append($("div", "widget filler")); continue; }
        if (!known(e.widget)) continue;
        const v = makeView(e.widget);
        if (e.advanced) v.el.classList.add("advanced");
        into.append(v.el);
        ids.add(e.widget);
      } else if ("group" in e) {
        const items = list(e.widgets);
        if (e.group === "scaled") {
          if (items.length !== 2 || !items[0] || !known(items[0].widget)) continue;
          const scale = items[1] && known(items[1].widget) ? items[1].widget : null;
          const v = makeView(items[0].widget, { scale });
          into.append(v.el);
          ids.add(items[0].widget);
          if (scale) ids.add(scale);
          continue;
        }
        const box = $("div", "group " + String(e.group));
        buildWidgets(items, box, ids);
        into.append(box);
      } else if ("togglePage" in e) {
        if (!known(e.togglePage)) continue;
        const details = $("details", "toggle-page");
        const summary = $("summary", "caption");
        summary.dataset.title = String(e.togglePage);
        details.append(summary);
        ids.add(e.togglePage);
        for (const s of list(e.togglePageContents)) if (s && typeof s === "object" && "section" in s) buildSection(s, details, ids);
        into.append(details);
      }
    }
  }

  function buildMenu(m, into, ids) {
    if (!known(m.menu)) return;
    const card = $("section", "menu" + (m.fullHeight ? " full" : ""));
    const title = $("h3", "caption");
    title.dataset.title = String(m.menu);
    ids.add(m.menu);
    card.append(title);
    const columns = $("div", "columns");
    const column = c => {
      const col = $("div", "column" + (c.advanced ? " advanced" : ""));
      if (known(c.columnHeader)) {
        const h = $("div", "column-header caption");
        h.dataset.title = String(c.columnHeader);
        ids.add(c.columnHeader);
        col.append(h);
      }
      buildWidgets(c.menuWidgets, col, ids);
      columns.append(col);
    };
    if ("menuWidgets" in m) column(m);
    else for (const c of list(m.menuColumns)) if (c && typeof c === "object") column(c);
    card.append(columns);
    into.append(card);
  }

  function buildSection(s, into, ids) {
    if (s.section !== -1 && !known(s.section)) return;
    const block = $("div", "section");
    if (s.section !== -1) {
      const h = $("h2", "caption");
      h.dataset.title = String(s.section);
      ids.add(s.section);
      block.append(h);
    }
    const body = $("div", "section-body");
    for (const c of list(s.sectionContents)) {
      if (!c || typeof c !== "object") continue;
      if ("menu" in c) buildMenu(c, body, ids);
      else if ("controlGroup" in c) {
        if (!known(c.controlGroup)) continue;
        const card = $("section", "menu control-group");
        const t = $("h3", "caption");
        t.dataset.title = String(c.controlGroup);
        ids.add(c.controlGroup);
        card.append(t);
        const columns = $("div", "columns");
        if (c.controlGroupLabels && typeof c.controlGroupLabels === "object") {
          const col = $("div", "column labels");
          for (const l of list(c.controlGroupLabels.labels)) {
            const row = $("div", "label-row caption");
            if (l && known(l.widget)) { row.dataset.title = String(l.widget); ids.add(l.widget); }
            col.append(row);
          }
          columns.append(col);
        }
        for (const m of list(c.controlGroupContents)) {
          if (!m || typeof m !== "object" || !known(m.menu)) continue;
          const col = $("div", "column");
          const h = $("div", "column-header caption");
          h.dataset.title = String(m.menu);
          ids.add(m.menu);
          col.append(h);
          buildWidgets(m.menuWidgets, col, ids);
          columns.append(col);
        }
        if (c.controlGroupComplement && typeof c.controlGroupComplement === "object") {
          const col = $("div", "column");
          buildWidgets(c.controlGroupComplement.menuWidgets, col, ids);
          columns.append(col);
        }
        card.append(columns);
        body.append(card);
      } else if ("listGroup" in c) {
        if (!known(c.listGroup)) continue;
        const card = $("section", "menu list-group");
        const t = $("h3", "caption");
        t.dataset.title = String(c.listGroup);
        ids.add(c.listGroup);
        card.append(t);
        const manager = makeView(c.listGroup);
        card.append(manager.el);
        const table = $("div", "list-rows");
        for (const row of list(c.listGroupWidgets)) {
          if (!row || typeof row !== "object") continue;
          const r = $("div", "list-row");
          buildWidgets(row.widgets, r, ids);
          table.append(r);
        }
        card.append(table);
        body.append(card);
      }
    }
    block.append(body);
    into.append(block);
  }

  // ---------------------------------------------------------------- navigation and pages

  function buildNavigation() {
    const nav = document.getElementById("nav");
    nav.textContent = "";
    const tree = (pages, into) => {
      const ul = $("ul");
      for (const page of pages) {
        const li = $("li");
        const a = $("a", "nav-link caption");
        a.href = "#" + page.url;
        a.dataset.title = String(page.id);
        a.dataset.url = page.url;
        li.append(a);
        if (page.children.length) {
          li.classList.add("branch");
          tree(page.children, li);
        }
        ul.append(li);
      }
      into.append(ul);
    };
    if (app.meterPage) tree([app.meterPage], nav);
    tree(app.top, nav);
  }

  function titles(root) {
    for (const e of root.querySelectorAll("[data-title]")) {
      const t = caption(parseInt(e.dataset.title, 10));
      if (e.textContent !== t) e.textContent = t;
    }
    for (const e of root.querySelectorAll("h3.caption, h2.caption, .column-header.caption, .subpages a, #nav a")) {
      e.hidden = e.textContent === "";
    }
    // A block with no widget shown is not drawn (as the window leaves out an empty heading).
    for (const m of root.querySelectorAll("#page .menu")) {
      const any = m.querySelector(".widget:not([hidden]):not(.filler), .toggle-page");
      m.hidden = !any;
    }
  }

  function afterUpdate() {
    titles(document);
    const page = app.current;
    if (page) {
      document.title = (caption(page.id) || "Orlavex") + " \u2013 Orlavex";
      const crumbs = document.getElementById("crumbs");
      const path = [];
      for (let p = page; p; p = p.parent) path.unshift(p);
      const text = path.map(p => caption(p.id)).join(" \u203a ");
      if (crumbs.textContent !== text) crumbs.textContent = text;
    }
    updateLogin();
  }

  function setPageIds() {
    const ids = new Set(app.navIds);
    if (app.current) for (const id of app.current.ids) ids.add(id);
    ids.add(PROTECTION_ON);
    if (app.view >= 0) for (const base of Object.values(LOGIN)) ids.add(base + app.view);
    for (const id of ids) param(id);
    app.pageIds = [...ids].filter(id => app.kinds[id] !== undefined);
  }

  function openPage(url) {
    const page = app.byUrl.get(url) || app.top[0];
    if (!page) return;
    for (const p of app.params.values()) p.views = p.views.filter(v => v.persistent);
    const main = document.getElementById("page");
    main.textContent = "";
    const head = $("div", "page-head");
    const h1 = $("h1", "caption");
    h1.dataset.title = String(page.id);
    head.append(h1);
    if (page.children.length) {
      const tabs = $("nav", "subpages");
      for (const c of page.children) {
        const a = $("a", "caption");
        a.href = "#" + c.url;
        a.dataset.title = String(c.id);
        tabs.append(a);
      }
      head.append(tabs);
    }
    main.append(head);
    const ids = new Set([page.id]);
    const e = page.entry;
    if (e.meterBar) buildMeterBar(e.meterBar, main, ids);
    for (const bar of list(e.meterBars)) {
      if (!bar || typeof bar !== "object" || bar.title === -1) continue;
      buildMeterBar(bar, main, ids);
    }
    if (e.pageTitle && typeof e.pageTitle === "object") buildTitle(e.pageTitle, head, ids);
    for (const c of list(e.pageContents)) if (c && typeof c === "object" && "section" in c) buildSection(c, main, ids);
    page.ids = [...ids];
    app.current = page;
    const path = new Set();
    for (let p = page; p; p = p.parent) path.add(p.url);
    for (const a of document.querySelectorAll("#nav a")) {
      a.classList.toggle("current", a.dataset.url === page.url);
      a.parentElement.classList.toggle("open", path.has(a.dataset.url));
    }
    document.getElementById("app").classList.remove("nav-open");
    setPageIds();
    afterUpdate();
    main.scrollTop = 0;
    if (app.waiting === false && app.transport) { clearTimeout(app.timer); app.timer = 0; schedule(); }
  }

  function buildMeterBar(bar, into, ids) {
    const strip = $("div", "meter-bar");
    for (const m of list(bar.meterBarMenus)) if (m && typeof m === "object") buildMenu(m, strip, ids);
    into.append(strip);
  }

  // The title bar's widgets: switches for on, location, difference and listening.
  function buildTitle(t, into, ids) {
    for (const key of ["onWidget", "locWidget", "diffWidget", "hearWidget"]) {
      if (!known(t[key])) continue;
      const v = makeView(t[key]);
      v.el.classList.add("title-widget");
      into.append(v.el);
      ids.add(t[key]);
    }
  }

  // ---------------------------------------------------------------- log-in

  // With protection on the view's log-in button is shown while nobody is logged in, its log-out
  // button once somebody is; who is the second text of its "Logged in as" display.
  function updateLogin() {
    if (app.view < 0) return;
    const shown = id => { const p = app.params.get(id); return !!p && (p.flags & 1) !== 0; };
    const button = document.getElementById("login-button");
    const logged = app.params.get(LOGIN.loggedIn + app.view);
    let who = "";
    if (logged && logged.data && logged.data.length >= 2) {
      const first = readText(logged.data, 0);
      if (first.next < logged.data.length) who = readText(logged.data, first.next).text.trim();
    }
    const offered = shown(LOGIN.login + app.view), out = shown(LOGIN.logout + app.view);
    const protection = param(PROTECTION_ON);
    const before = app.protection + "|" + app.signedIn;
    app.protection = offered || out || !!(protection.data && protection.data[0] === 1);
    app.signedIn = out;
    app.loggedIn = out ? who : "";
    if (before !== app.protection + "|" + app.signedIn) {
      // The session's rights changed: every widget's state and value again.
      forceAll();
      for (const p of app.params.values()) for (const v of p.views) v.state(p);
      // Logged in: the program now opens a stream for the session.
      if (app.signedIn && !app.socket && app.transport === "poll" && window.WebSocket) {
        app.streams = true;
        connect();
      }
    }
    button.hidden = !offered && !out;
    button.textContent = out ? "Log out " + who : "Log in";
    const panel = document.getElementById("login");
    if (offered && !out && !panel && !app.loginDismissed) showLogin();
    if (!offered && panel) closeLogin();
  }

  function closeLogin() {
    const panel = document.getElementById("login");
    if (!panel) return;
    panel.remove();
    for (const p of app.params.values()) p.views = p.views.filter(v => !v.login);
  }

  function showLogin() {
    if (app.view < 0 || document.getElementById("login")) return;
    const panel = $("div", "login-panel");
    panel.id = "login";
    const box = $("form", "login-box");
    box.append($("h2", null, "Log in"),
               $("p", null, "Password protection is on: log in to change settings."));
    const user = makeView(LOGIN.user + app.view), password = makeView(LOGIN.password + app.view);
    const go = makeView(LOGIN.login + app.view);
    for (const v of [user, password, go]) v.persistent = v.login = v.alwaysShown = true;
    password.el.querySelector("input").type = "password";
    const later = $("button", "secondary", "Not now");
    later.type = "button";
    later.addEventListener("click", () => { app.loginDismissed = true; closeLogin(); });
    box.addEventListener("submit", ev => { ev.preventDefault(); });
    box.append(user.el, password.el, go.el, later);
    panel.append(box);
    document.body.append(panel);
    afterUpdate();
  }

  // ---------------------------------------------------------------- SHA-256 for plain HTTP pages

  function sha256Hex(bytes) {
    const k = [];
    for (let i = 0, n = 2; i < 64; n++) {
      let prime = true;
      for (let d = 2; d * d <= n; d++) if (n % d === 0) { prime = false; break; }
      if (prime) k[i++] = (Math.pow(n, 1 / 3) % 1) * 4294967296 | 0;
    }
    let h = [0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19];
    const n = bytes.length, total = ((n + 8) >> 6) * 16 + 16, words = new Array(total).fill(0);
    for (let i = 0; i < n; i++) words[i >> 2] |= bytes[i] << (24 - 8 * (i & 3));
    words[n >> 2] |= 0x80 << (24 - 8 * (n & 3));
    words[total - 1] = n * 8;
    const r = (x, s) => (x >>> s) | (x << (32 - s));
    for (let b = 0; b < total; b += 16) {
      const w = [];
      let a = h.slice();
      for (let t = 0; t < 64; t++) {
        w[t] = t < 16 ? words[b + t] | 0 : (r(w[t - 2], 17) ^ r(w[t - 2], 19) ^ (w[t - 2] >>> 10)) + w[t - 7] +
               (r(w[t - 15], 7) ^ r(w[t - 15], 18) ^ (w[t - 15] >>> 3)) + w[t - 16] | 0;
        const t1 = a[7] + (r(a[4], 6) ^ r(a[4], 11) ^ r(a[4], 25)) + ((a[4] & a[5]) ^ (~a[4] & a[6])) + k[t] + w[t] | 0;
        const t2 = (r(a[0], 2) ^ r(a[0], 13) ^ r(a[0], 22)) + ((a[0] & a[1]) ^ (a[0] & a[2]) ^ (a[1] & a[2])) | 0;
        a = [t1 + t2 | 0, a[0], a[1], a[2], a[3] + t1 | 0, a[4], a[5], a[6]];
      }
      h = h.map((x, i) => x + a[i] | 0);
    }
    return h.map(x => (x >>> 0).toString(16).padStart(8, "0")).join("");
  }

  // ---------------------------------------------------------------- start

  async function loadLayout() {
    const abort = new AbortController();
    const timer = setTimeout(() => abort.abort(), LAYOUT_TIMEOUT_MS);
    try {
      const r = await fetch(PREFIX + "layout.json", { signal: abort.signal, cache: "no-cache" });
      if (!r.ok) throw new Error("status " + r.status);
      return await r.json();
    } finally {
      clearTimeout(timer);
    }
  }

  async function start() {
    let layout;
    for (let attempt = 0; ; attempt++) {
      try { layout = await loadLayout(); break; }
      catch (e) {
        document.getElementById("page").textContent = "The pages could not be loaded (" + e.message + "); trying again\u2026";
        await new Promise(r => setTimeout(r, Math.min(5000, 1000 * (attempt + 1))));
      }
    }
    app.layout = layout;
    app.top = [];
    if (layout.meterPage && typeof layout.meterPage === "object" && known(layout.meterPage.page)) {
      const m = layout.meterPage;
      app.meterPage = { id: m.page, url: m.url || "/meters", entry: m, parent: null, children: [], depth: 0 };
      app.pages.push(app.meterPage);
      app.byUrl.set(app.meterPage.url, app.meterPage);
    }
    readPages(layout.pages, null, 0);
    app.navIds = app.pages.map(p => p.id);
    buildNavigation();
    document.getElementById("menu-button").addEventListener("click", () =>
      document.getElementById("app").classList.toggle("nav-open"));
    document.getElementById("login-button").addEventListener("click", () => {
      if (app.signedIn) command(LOGIN.logout + app.view, [1]);
      else { app.loginDismissed = false; showLogin(); }
    });
    window.addEventListener("hashchange", () => openPage(decodeURIComponent(location.hash.substring(1)) || "/"));
    document.addEventListener("visibilitychange", () => { if (!document.hidden) schedule(); });
    openPage(decodeURIComponent(location.hash.substring(1)) || (app.top[0] ? app.top[0].url : "/"));
    connect();
  }

  start();
})();
