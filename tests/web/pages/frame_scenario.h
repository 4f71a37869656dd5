#pragma once
// The start of every classic-interface scenario script run in the browser: waiting for a
// condition (polled every 20 ms up to a deadline, returning its value or null) and the document
// of a frame of the frameset.
#include <string>

inline const std::string kFrameScenarioHelpers = R"JS(
  const sleep = ms => new Promise(r => setTimeout(r, ms));
  const until = async (f, ms) => {
    const end = Date.now() + ms;
    for (;;) {
      try { const v = await f(); if (v) return v; } catch (e) {}
      if (Date.now() > end) return null;
      await sleep(20);
    }
  };
  const doc = name => frames[name].document;
)JS";
