'use strict';
// The browser page's speed figures in headless Chromium (a benchmark, not a test), on
// three networks as DevTools emulates them: none (served locally), "Fast 4G" and
// "Slow 4G". For each, on a server of its own (a fresh origin, so the first visit is
// one): the time from opening the page to the title on a first visit, on a repeat visit
// (from the offline copy) and offline (the server stopped), the bytes fetched before
// the title, and the title's share of the main thread (DevTools' TaskDuration over
// 10 s). Then, once, the play frame's main-thread cost: TaskDuration per tick over 10 s
// of a run with a ball in play. Run by bench/web.
// Usage: node web_page.js --url URL --work DIR --root REPO [--sim SIM] [--shots DIR] [--only play]
const path = require('path');
const puppeteer = require('puppeteer-core');
const network = require('../tests/web/page_network.js');

const args = {};
for (let i = 2; i + 1 < process.argv.length; i += 2) args[process.argv[i].slice(2)] = process.argv[i + 1];
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const began = Date.now();
const step = (what) => console.error(`[${((Date.now() - began) / 1000).toFixed(1)} s] ${what}`);

// DevTools' own profiles (latency in ms, throughput in bytes per second).
const PROFILES = [
  { name: 'none', conditions: null, goals: { first: 1000, repeat: 500, bytes: 1, share: 1 } },
  { name: 'Fast 4G', conditions: network.FAST_4G, goals: { first: 2000, bytes: 1, share: 1 } },
  { name: 'Slow 4G', conditions: { offline: false, latency: 150 * 3.75, downloadThroughput: 1.6e6 / 8 * 0.9,
    uploadThroughput: 750e3 / 8 * 0.9 }, goals: { bytes: 1, share: 1 } },
];

// web/serve.py on a free port over folder, as the page's network test starts it.
const serve = (folder) => network.serve(args.root, folder);

async function toTitle(page, go) {
  const start = Date.now();
  await go();
  await page.waitForFunction(() => window.Module && Module.zelqTicks >= 1, { timeout: 120000, polling: 'raf' });
  return Date.now() - start;
}

async function busy(client) {
  return (await client.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
}

async function visits(browser, profile) {
  const server = await serve(path.join(args.root, 'build-web', 'site'));
  const page = await browser.newPage();
  await page.setViewport({ width: 800, height: 1000 });
  const client = await page.createCDPSession();
  await client.send('Network.enable');
  if (profile.conditions) await client.send('Network.emulateNetworkConditions', profile.conditions);
  const figures = {};
  try {
    step(`${profile.name}: first visit`);
    figures.first = await toTitle(page, () => page.goto(server.url, { waitUntil: 'domcontentloaded' }));
    figures.bytes = await page.evaluate(() => performance.getEntriesByType('resource')
      .concat(performance.getEntriesByType('navigation')).filter((e) => e.responseEnd <= Module.zelqTitleAt)
      .reduce((sum, e) => sum + e.transferSize, 0)) / 1048576;
    // Every piece in and the offline copy in charge before the repeat visit.
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.waitForFunction(() => Module.zelqStreamLeft === 0, { timeout: 300000, polling: 500 });
    await sleep(1000);
    step(`${profile.name}: repeat visit`);
    figures.repeat = await toTitle(page, () => page.reload({ waitUntil: 'domcontentloaded' }));
    await page.waitForFunction(() => Module.zelqStreamLeft === 0, { timeout: 300000, polling: 500 });
    await server.stop();
    step(`${profile.name}: offline`);
    figures.offline = await toTitle(page, () => page.reload({ waitUntil: 'domcontentloaded' }));
    // The title alone, settled, for 10 s.
    await sleep(2000);
    await client.send('Performance.enable');
    const before = await busy(client);
    await sleep(10000);
    figures.share = ((await busy(client)) - before) / 10 * 100;
    step(`${profile.name}: measured`);
  } finally {
    await server.stop();
    await Promise.race([page.close(), sleep(5000)]);
  }
  return figures;
}

// TaskDuration per tick over 10 s of play: a run started, a ball launched whenever none
// is in play.
async function playFrame(browser) {
  step('play frame');
  const server = await serve(path.join(args.root, 'build-web', 'site'));
  const page = await browser.newPage();
  await page.setViewport({ width: 800, height: 1000 });
  const client = await page.createCDPSession();
  try {
    await toTitle(page, () => page.goto(server.url, { waitUntil: 'domcontentloaded' }));
    // (A page that streams nothing counts as having everything.)
    await page.waitForFunction(() => !(Module.zelqStreamLeft !== undefined && Module.zelqStreamLeft !== 0), { timeout: 300000, polling: 500 });
    const press = async () => {
      await page.keyboard.down('z');
      await sleep(80);
      await page.keyboard.up('z');
    };
    await press();
    await sleep(4500);
    await client.send('Performance.enable');
    const ticks = () => page.evaluate(() => Module.zelqTicks);
    const before = await busy(client), ticksBefore = await ticks();
    for (let i = 0; i < 10; ++i) {
      await press();
      await sleep(920);
    }
    const spent = (await busy(client)) - before, ran = (await ticks()) - ticksBefore;
    return { perTick: spent * 1000 / ran, share: spent / 10 * 100 };
  } finally {
    await server.stop();
    await Promise.race([page.close(), sleep(5000)]);
  }
}

async function main() {
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    userDataDir: path.join(args.work, 'bench-profile'),
    args: ['--no-sandbox', '--mute-audio'],
  });
  const rows = [];
  let play;
  try {
    // --only play: the play frame alone (also for a site built before streaming).
    if (args.only !== 'play') for (const profile of PROFILES) rows.push([profile, await visits(browser, profile)]);
    play = await playFrame(browser);
  } finally {
    await browser.close();
  }
  step('done');
  const row = (what, value, unit, goal) => {
    const digits = unit === 'ms' ? 0 : 2;
    const verdict = goal === undefined ? '' : `goal ${goal} ${unit}: ${value <= goal ? 'met' : 'missed'}`;
    console.log(`${what.padEnd(52)} ${value.toFixed(digits).padStart(8)} ${unit.padEnd(4)} ${verdict}`);
  };
  for (const [profile, f] of rows) {
    const g = profile.goals;
    row(`${profile.name}: time to title, first visit`, f.first, 'ms', g.first);
    row(`${profile.name}: time to title, repeat visit`, f.repeat, 'ms', g.repeat);
    row(`${profile.name}: time to title, offline (server stopped)`, f.offline, 'ms', g.repeat);
    row(`${profile.name}: fetched before the title`, f.bytes, 'MiB', g.bytes);
    row(`${profile.name}: title main-thread share (TaskDuration/10 s)`, f.share, '%', g.share);
  }
  row('play frame: main-thread time per tick', play.perTick, 'ms');
  row('play frame: main-thread share (TaskDuration/10 s)', play.share, '%');
}

main().catch((e) => {
  console.log('FAIL ' + (e && e.stack ? e.stack : e));
  process.exit(1);
});
