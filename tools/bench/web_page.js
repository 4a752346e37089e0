// SPDX-License-Identifier: GPL-3.0-or-later
// The page's timings in headless Chromium, served from loopback: how soon the
// first Loading frame shows and how many bytes were fetched by then, and the
// frame times after Loading over two scripted runs (story chapter 1 with its
// talk, a four-computer battle to its end; the key scripts of tests/same_game).
//
//   node tools/bench/web_page.js [PAGE_FOLDER] [CHROMIUM]     (default build-web/web)
//
// A benchmark, not a test: it prints what it measured, and exits 1 only when
// the page could not be run.
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const source = path.join(__dirname, "..", "..");
const puppeteer = require(path.join(source, "tests", "browser", "node_modules", "puppeteer-core"));
const { serve } = require(path.join(source, "tests", "browser", "static_server"));

const pageFolder = process.argv[2] || path.join(source, "build-web", "web");
const chromium = process.argv[3] || "/usr/bin/chromium";
const scripts = path.join(source, "tests", "same_game");
const RUNS = [
  { name: "story chapter 1", keys: "story.keys", frames: 10722 },
  { name: "four-computer battle", keys: "battle.keys", frames: 17000 },
];
const LOADING_FRAMES = 186;


function summary(times) {
  const sorted = [...times].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return `${sorted.length} frames: median ${at(0.5).toFixed(1)} ms, 99% ${at(0.99).toFixed(1)} ms, ` +
         `longest ${sorted[sorted.length - 1].toFixed(1)} ms, over 33 ms: ${sorted.filter((t) => t > 33).length}`;
}

(async () => {
  // the key scripts are served beside the page, under keys/
  const server = await serve(pageFolder, (name) => (name.startsWith("/keys/") ? path.join(scripts, path.basename(name)) : null));
  const base = "http://127.0.0.1:" + server.address().port + "/";
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "velmora-bench-"));
  const browser = await puppeteer.launch({
    executablePath: chromium, headless: true, userDataDir: profile, protocolTimeout: 30 * 60 * 1000,
    args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
           "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  });
  let status = 0;
  try {
    for (const run of RUNS) {
      const page = await browser.newPage();
      await page.goto(base + "?measure&keys=keys/" + run.keys);
      // a run may end the game itself (Quit on the Title) before its last frame
      await page.waitForFunction((n) => window.velmora && (window.velmora.frame >= n || window.velmora.ended !== null),
                                 { timeout: run.frames * 100, polling: 1000 }, run.frames);
      const seen = await page.evaluate(() => ({
        firstFrameAt: window.velmora.firstFrameAt, firstFrameBytes: window.velmora.firstFrameBytes,
        frameTimes: window.velmora.frameTimes, workTimes: window.velmora.workTimes }));
      console.log(`${run.name}:`);
      console.log(`  first Loading frame at ${seen.firstFrameAt.toFixed(0)} ms, ` +
                  `${(seen.firstFrameBytes / 1e6).toFixed(2)} MB fetched by then`);
      // frameTimes[i] is from frame i+1 to frame i+2
      console.log("  from frame to frame after Loading: " + summary(seen.frameTimes.slice(LOADING_FRAMES - 1)));
      console.log("  the game's work per frame after Loading: " + summary(seen.workTimes.slice(LOADING_FRAMES)));
      await page.close();
    }
  } catch (e) {
    console.error("velmora page benchmark: " + (e && e.message));
    status = 1;
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  process.exit(status);
})();
