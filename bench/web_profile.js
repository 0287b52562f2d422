'use strict';
// Where the settled title's main-thread time goes, in headless Chromium: DevTools'
// sampling profiler over 10 s of the title, its self time summed by function, and a
// trace of the same kind counting the main thread's tasks and timers. A tool for looking,
// not a benchmark with goals (bench/web_page.js is that).
// Usage: node web_profile.js --url URL --work DIR [--seconds N] [--sound yes] [--out FILE] [--trace FILE]
//   --sound yes presses a key that does nothing on the title first, so sound opens and
//   the title's tune plays, as it does for a player who has pressed anything.
const fs = require('fs');
const path = require('path');
const puppeteer = require('puppeteer-core');

const args = {};
for (let i = 2; i + 1 < process.argv.length; i += 2) args[process.argv[i].slice(2)] = process.argv[i + 1];
const seconds = +(args.seconds || 10);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function busy(client) {
  return (await client.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
}

// Self time by function (name and place), largest first, from a CDP profile.
function selfTimes(profile) {
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const hits = new Map();
  const deltas = profile.timeDeltas;
  for (let i = 0; i < profile.samples.length; ++i) {
    const node = byId.get(profile.samples[i]);
    const f = node.callFrame;
    const key = `${f.functionName || '(anonymous)'} ${f.url ? path.basename(f.url) + ':' + f.lineNumber : ''}`;
    hits.set(key, (hits.get(key) || 0) + (deltas[i + 1] || 0));
  }
  return [...hits.entries()].sort((a, b) => b[1] - a[1]);
}

// The same, with every sample counted once for each function on its stack.
function totalTimes(profile) {
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const parent = new Map();
  for (const n of profile.nodes) for (const c of n.children || []) parent.set(c, n.id);
  const hits = new Map();
  for (let i = 0; i < profile.samples.length; ++i) {
    const seen = new Set();
    for (let id = profile.samples[i]; id !== undefined; id = parent.get(id)) {
      const f = byId.get(id).callFrame;
      const key = f.functionName || '(anonymous)';
      if (seen.has(key)) continue;
      seen.add(key);
      hits.set(key, (hits.get(key) || 0) + (profile.timeDeltas[i + 1] || 0));
    }
  }
  return [...hits.entries()].sort((a, b) => b[1] - a[1]);
}

async function main() {
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    userDataDir: path.join(args.work, 'profile-profile'),
    args: ['--no-sandbox', '--mute-audio'],
  });
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 800, height: 1000 });
    const client = await page.createCDPSession();
    await page.goto(args.url, { waitUntil: 'domcontentloaded' });
    await page.waitForFunction(() => window.Module && Module.zelqTicks >= 1, { timeout: 120000 });
    await page.waitForFunction(() => !(Module.zelqStreamLeft !== undefined && Module.zelqStreamLeft !== 0),
      { timeout: 300000, polling: 500 });
    if (args.sound === 'yes') {
      await page.keyboard.press('Shift');
      await page.waitForFunction(() => typeof SDL != 'undefined' && SDL.audioContext &&
        SDL.audioContext.state === 'running', { timeout: 10000 });
    }
    await sleep(2000);
    await client.send('Performance.enable');
    {
      const ticksBefore = await page.evaluate(() => Module.zelqTicks);
      const before = await busy(client);
      await sleep(seconds * 1000);
      const spent = (await busy(client)) - before;
      const ran = (await page.evaluate(() => Module.zelqTicks)) - ticksBefore;
      console.log(`unprofiled: TaskDuration ${(spent * 1000).toFixed(1)} ms over ${seconds} s: ` +
        `${(spent / seconds * 100).toFixed(2)} %, ${ran} ticks, ${(spent * 1e6 / ran).toFixed(0)} us per tick`);
    }
    await client.send('Profiler.enable');
    await client.send('Profiler.setSamplingInterval', { interval: 100 });
    const ticksBefore = await page.evaluate(() => Module.zelqTicks);
    const before = await busy(client);
    await client.send('Profiler.start');
    await sleep(seconds * 1000);
    const { profile } = await client.send('Profiler.stop');
    const spent = (await busy(client)) - before;
    const ran = (await page.evaluate(() => Module.zelqTicks)) - ticksBefore;
    console.log(`TaskDuration ${(spent * 1000).toFixed(1)} ms over ${seconds} s: ${(spent / seconds * 100).toFixed(2)} %, ` +
      `${ran} ticks, ${(spent * 1e6 / ran).toFixed(0)} us per tick`);
    const span = (profile.endTime - profile.startTime) / 1000;
    console.log(`profile: ${span.toFixed(0)} ms, ${profile.samples.length} samples`);
    console.log('self time (ms):');
    for (const [key, us] of selfTimes(profile).slice(0, 40)) console.log(`  ${(us / 1000).toFixed(1).padStart(8)}  ${key}`);
    console.log('total time (ms):');
    for (const [key, us] of totalTimes(profile).slice(0, 40)) console.log(`  ${(us / 1000).toFixed(1).padStart(8)}  ${key}`);
    if (args.out) fs.writeFileSync(args.out, JSON.stringify(profile));

    // A trace of the same kind: the main thread's tasks, what started them and how long.
    const tracePath = args.trace || path.join(args.work, 'title-trace.json');
    await page.tracing.start({ path: tracePath,
      categories: ['devtools.timeline', 'disabled-by-default-devtools.timeline', 'toplevel'] });
    await sleep(seconds * 1000);
    await page.tracing.stop();
    const trace = JSON.parse(fs.readFileSync(tracePath, 'utf8'));
    const events = trace.traceEvents || trace;
    const main = events.find((e) => e.name === 'thread_name' && e.args && e.args.name === 'CrRendererMain');
    const counts = new Map();
    for (const e of events) {
      if (!main || e.pid !== main.pid || e.tid !== main.tid || e.ph !== 'X') continue;
      const entry = counts.get(e.name) || { n: 0, us: 0 };
      entry.n += 1;
      entry.us += e.dur || 0;
      counts.set(e.name, entry);
    }
    console.log(`main thread trace events over ${seconds} s (count, ms):`);
    for (const [name, c] of [...counts.entries()].sort((a, b) => b[1].us - a[1].us).slice(0, 30)) {
      console.log(`  ${String(c.n).padStart(6)} ${(c.us / 1000).toFixed(1).padStart(8)}  ${name}`);
    }
  } finally {
    await browser.close();
  }
}

main().catch((e) => {
  console.log('FAIL ' + (e && e.stack ? e.stack : e));
  process.exit(1);
});
