'use strict';
// The browser page's speed figures in headless Chromium (a benchmark, not a test): the
// download, the time from opening the page to the title on a first visit, a repeat
// visit from the offline copy and an offline repeat visit, and the share of the main
// thread the title takes (DevTools' TaskDuration over 10 s). Run by bench/web.
// Usage: node web_page.js --url URL --work DIR [--root REPO] [--sim SIM] [--shots DIR]
const path = require('path');
const puppeteer = require('puppeteer-core');

const args = {};
for (let i = 2; i + 1 < process.argv.length; i += 2) args[process.argv[i].slice(2)] = process.argv[i + 1];
const GOALS = { share: 2, first: 1500, repeat: 1000, download: 8 };
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function toTitle(page, go) {
  const start = Date.now();
  await go();
  await page.waitForFunction(() => window.Module && Module.zelqTicks >= 1, { timeout: 60000, polling: 'raf' });
  return Date.now() - start;
}

async function main() {
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    userDataDir: path.join(args.work, 'bench-profile'),
    args: ['--no-sandbox', '--mute-audio'],
  });
  const figures = {};
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 800, height: 1000 });
    figures.first = await toTitle(page, () => page.goto(args.url));
    figures.download = await page.evaluate(() => performance.getEntriesByType('resource')
      .concat(performance.getEntriesByType('navigation')).reduce((sum, e) => sum + e.transferSize, 0)) / 1048576;
    await page.evaluate(() => navigator.serviceWorker.ready);
    figures.repeat = await toTitle(page, () => page.reload());
    await page.setOfflineMode(true);
    figures.offline = await toTitle(page, () => page.reload());
    await page.setOfflineMode(false);
    // The title alone, settled, for 10 s.
    await sleep(2000);
    const client = await page.createCDPSession();
    await client.send('Performance.enable');
    const busy = async () => (await client.send('Performance.getMetrics')).metrics
      .find((m) => m.name === 'TaskDuration').value;
    const before = await busy();
    await sleep(10000);
    figures.share = ((await busy()) - before) / 10 * 100;
  } finally {
    await browser.close();
  }
  const row = (what, value, unit, goal) =>
    console.log(`${what.padEnd(44)} ${value.toFixed(unit === '%' ? 2 : unit === 'MiB' ? 2 : 0).padStart(8)} ${unit.padEnd(4)} goal ${goal} ${unit}: ${value <= goal ? 'met' : 'missed'}`);
  row('title main-thread share (TaskDuration/10 s)', figures.share, '%', GOALS.share);
  row('time to title, first visit', figures.first, 'ms', GOALS.first);
  row('time to title, repeat visit (offline copy)', figures.repeat, 'ms', GOALS.repeat);
  row('time to title, repeat visit offline', figures.offline, 'ms', GOALS.repeat);
  row('downloaded on the first visit', figures.download, 'MiB', GOALS.download);
}

main().catch((e) => {
  console.log('FAIL ' + (e && e.stack ? e.stack : e));
  process.exit(1);
});
