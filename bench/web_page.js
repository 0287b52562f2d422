'use strict';
// The browser page's speed figures in headless Chromium (a benchmark, not a test), on
// three networks as DevTools emulates them: none (served locally), "Fast 4G" and
// "Slow 4G", each through both servers that serve the built site: web/serve and the world
// server's --site (when ZELQ_SERVER_BINARY names one; bench/web passes the build's). For
// each, on a server of its own with the browser's cache emptied (a first visit really is
// one): the time from opening the page to the title and the bytes fetched before it, on
// a first visit; on a repeat visit from the offline copy; on a repeat visit with the
// offline copy gone, from the browser's HTTP cache alone (the hashed files kept for a
// year, index.html asked again); and offline (the server stopped); then the title's share
// of the main thread (DevTools' TaskDuration over 10 s). Then, once, the play frame's
// main-thread cost: TaskDuration per tick over 10 s of a run with a ball in play.
// Run by bench/web.
// Usage: node web_page.js --url URL --work DIR --root REPO [--sim SIM] [--shots DIR] [--only play]
const fs = require('fs');
const path = require('path');
const { spawn } = require('child_process');
const puppeteer = require('puppeteer-core');
const network = require('../tests/web/page_network.js');

const args = {};
for (let i = 2; i + 1 < process.argv.length; i += 2) args[process.argv[i].slice(2)] = process.argv[i + 1];
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const began = Date.now();
const step = (what) => console.error(`[${((Date.now() - began) / 1000).toFixed(1)} s] ${what}`);
const KIB = 1024;

// DevTools' own profiles (latency in ms, throughput in bytes per second).
const PROFILES = [
  { name: 'none', conditions: null, goals: { first: 1000, repeat: 500, kib: 400, share: 1 } },
  { name: 'Fast 4G', conditions: network.FAST_4G, goals: { first: 1000, kib: 400, share: 1 } },
  { name: 'Slow 4G', conditions: { offline: false, latency: 150 * 3.75, downloadThroughput: 1.6e6 / 8 * 0.9,
    uploadThroughput: 750e3 / 8 * 0.9 }, goals: { kib: 400, share: 1 } },
];

const site = () => path.join(args.root, 'build-web', 'site');

// The world server with --site over the built site, on a free port: { url, stop() }.
function worldServer() {
  const home = fs.mkdtempSync(path.join(args.work, 'world-'));
  const child = spawn(process.env.ZELQ_SERVER_BINARY, ['--listen', '127.0.0.1:0', '--db', path.join(home, 'world.db'),
    '--site', site(), '--data', args.root], {
    env: { ...process.env, HOME: home, XDG_DATA_HOME: path.join(home, 'data'), XDG_CONFIG_HOME: path.join(home, 'config') },
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  return new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const listening = /listening on (\S+)/.exec(out);
      if (listening) resolve({ url: `http://${listening[1]}/`, stop: () => new Promise((done) => {
        if (child.exitCode !== null || child.signalCode !== null) return done();
        child.once('exit', done);
        child.kill('SIGTERM');
      }) });
    });
    child.once('exit', (code) => reject(new Error(`the world server ended (${code}): ${out}`)));
  });
}

const SERVERS = [{ name: 'web/serve', start: () => network.serve(args.root, site()) }];
if (process.env.ZELQ_SERVER_BINARY) SERVERS.push({ name: 'world --site', start: worldServer });

// The bytes the page fetched over the network before the title showed, headers too (a
// file from a cache counts its 304's headers, or nothing).
const bytesBeforeTitle = (page) => page.evaluate(() => performance.getEntriesByType('resource')
  .concat(performance.getEntriesByType('navigation')).filter((e) => e.responseEnd <= Module.zelqTitleAt)
  .reduce((sum, e) => sum + e.transferSize, 0));

async function toTitle(page, go) {
  const start = Date.now();
  await go();
  await page.waitForFunction(() => window.Module && Module.zelqTicks >= 1, { timeout: 120000, polling: 'raf' });
  return Date.now() - start;
}

async function busy(client) {
  return (await client.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
}

async function visits(browser, profile, kind) {
  const server = await kind.start();
  const page = await browser.newPage();
  await page.setViewport({ width: 800, height: 1000 });
  const client = await page.createCDPSession();
  await client.send('Network.enable');
  // Every server is on 127.0.0.1, one site to the HTTP cache whatever the port.
  await client.send('Network.clearBrowserCache');
  if (profile.conditions) await client.send('Network.emulateNetworkConditions', profile.conditions);
  const figures = {};
  const label = `${profile.name}, ${kind.name}`;
  const allIn = () => page.waitForFunction(() => Module.zelqStreamLeft === 0, { timeout: 300000, polling: 500 });
  try {
    step(`${label}: first visit`);
    figures.first = await toTitle(page, () => page.goto(server.url, { waitUntil: 'domcontentloaded' }));
    figures.kib = (await bytesBeforeTitle(page)) / KIB;
    // Every piece in and the offline copy in charge before the repeat visit.
    await page.evaluate(() => navigator.serviceWorker.ready);
    await allIn();
    await sleep(1000);
    step(`${label}: repeat visit`);
    figures.repeat = await toTitle(page, () => page.reload({ waitUntil: 'domcontentloaded' }));
    await allIn();
    // The offline copy gone, its worker and its caches; the HTTP cache kept.
    step(`${label}: repeat visit without the offline copy`);
    await page.evaluate(async () => {
      for (const registration of await navigator.serviceWorker.getRegistrations()) await registration.unregister();
      for (const name of await caches.keys()) await caches.delete(name);
    });
    await page.goto('about:blank');
    figures.httpCache = await toTitle(page, () => page.goto(server.url, { waitUntil: 'domcontentloaded' }));
    figures.httpCacheKib = (await bytesBeforeTitle(page)) / KIB;
    await page.evaluate(() => navigator.serviceWorker.ready);
    await allIn();
    await sleep(1000);
    await server.stop();
    step(`${label}: offline`);
    figures.offline = await toTitle(page, () => page.reload({ waitUntil: 'domcontentloaded' }));
    // The title alone, settled, for 10 s.
    await sleep(2000);
    await client.send('Performance.enable');
    const before = await busy(client);
    await sleep(10000);
    figures.share = ((await busy(client)) - before) / 10 * 100;
    step(`${label}: measured`);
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
  const server = await SERVERS[0].start();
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
    if (args.only !== 'play') {
      for (const profile of PROFILES) {
        for (const kind of SERVERS) rows.push([profile, kind, await visits(browser, profile, kind)]);
      }
    }
    play = await playFrame(browser);
  } finally {
    await browser.close();
  }
  step('done');
  const row = (what, value, unit, goal) => {
    const digits = unit === 'ms' || unit === 'KiB' ? 0 : 2;
    const verdict = goal === undefined ? '' : `goal ${goal} ${unit}: ${value <= goal ? 'met' : 'missed'}`;
    console.log(`${what.padEnd(62)} ${value.toFixed(digits).padStart(8)} ${unit.padEnd(4)} ${verdict}`);
  };
  if (!process.env.ZELQ_SERVER_BINARY) console.log('(no ZELQ_SERVER_BINARY: through web/serve only)');
  for (const [profile, kind, f] of rows) {
    const g = profile.goals;
    const label = `${profile.name}, ${kind.name}`;
    row(`${label}: title, first visit`, f.first, 'ms', g.first);
    row(`${label}: fetched before the title, first visit`, f.kib, 'KiB', g.kib);
    row(`${label}: title, repeat visit (offline copy)`, f.repeat, 'ms', g.repeat);
    row(`${label}: title, repeat visit (HTTP cache only)`, f.httpCache, 'ms', g.repeat);
    row(`${label}: fetched before it (HTTP cache only)`, f.httpCacheKib, 'KiB');
    row(`${label}: title, offline (server stopped)`, f.offline, 'ms', g.repeat);
    row(`${label}: title main-thread share (10 s)`, f.share, '%', g.share);
  }
  row('play frame: main-thread time per tick', play.perTick, 'ms');
  row('play frame: main-thread share (TaskDuration/10 s)', play.share, '%');
}

main().catch((e) => {
  console.log('FAIL ' + (e && e.stack ? e.stack : e));
  process.exit(1);
});
