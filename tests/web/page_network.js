'use strict';
// The page over a phone's network and without one, each on a server of its own (a fresh
// origin, so a first visit really is one) that the test can stop:
// - On Chromium's "Fast 4G": the loading screen's bar moves and Emscripten's own status
//   line never shows; the title comes before the last tune; a run started at once plays
//   stage 1 as the simulator does.
// - Offline: after a first visit in which every piece arrived, the server is stopped and
//   the page reloaded; a run reaches stage 2 and shows it as the simulator does, picture
//   and all.
// - A file of the first download that never comes, or a data package of the wrong bytes:
//   the loading screen gives way to the reason and a Reload.
// - Two copies of the site on one origin (/a/ and /b/, different builds): each keeps
//   its own offline copy, and each build's cache holds its whole build.
const fs = require('fs');
const path = require('path');
const { spawn, execFileSync } = require('child_process');

// Chromium's "Fast 4G" profile, as DevTools defines it.
const FAST_4G = { offline: false, latency: 60 * 2.75, downloadThroughput: 9e6 / 8 * 0.9,
  uploadThroughput: 1.5e6 / 8 * 0.9 };
const START_MASK = 16;
// What a first visit may fetch before the title, in bytes as sent.
const FIRST_DOWNLOAD_MOST = 400 * 1024;

// The tunes packed into the first download: the data package's file list, as the game's
// script gives it.
function firstPackageTunes(site) {
  const script = fs.readdirSync(site).find((name) => /^zelq-block\.[0-9a-f]{8}\.js$/.test(name));
  const text = fs.readFileSync(path.join(site, script), 'utf8');
  return [...text.matchAll(/"?filename"?:\s*"([^"]*\.ogg)"/g)].map((m) => m[1]);
}

// web/serve.py on a free port over folder; resolves to { url, stop() }.
function serve(root, folder) {
  return new Promise((resolve, reject) => {
    const child = spawn('python3', [path.join(root, 'web', 'serve.py'), '0', folder], { stdio: ['ignore', 'pipe', 'ignore'] });
    let out = '';
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const url = /http:\/\/127\.0\.0\.1:\d+\//.exec(out);
      if (url) resolve({ url: url[0], stop: () => new Promise((done) => {
        if (child.exitCode !== null || child.signalCode !== null) return done();
        child.once('exit', done);
        child.kill('SIGTERM');
      }) });
    });
    child.once('exit', () => reject(new Error('web/serve.py ended: ' + out)));
  });
}

// Every file of a site folder, as the site names it, except the worker itself and the
// compressed copies.
function siteFiles(site) {
  const out = [];
  const walk = (dir, prefix) => {
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
      if (entry.isDirectory()) walk(path.join(dir, entry.name), prefix + entry.name + '/');
      // The .br and .gz beside a file are that file to the browser.
      else if (prefix + entry.name !== 'sw.js' && !/\.(br|gz)$/.test(entry.name)) out.push(prefix + entry.name);
    }
  };
  walk(site, '');
  return out.sort();
}

// What the offline copy of the page's scope holds: { name: cache name, files: [...] }
// per cache of this origin that holds files under the scope.
const cachedFiles = (page) => page.evaluate(async () => {
  const scope = new URL('./', location.href).href;
  const out = [];
  for (const name of await caches.keys()) {
    const cache = await caches.open(name);
    const files = (await cache.keys()).map((r) => r.url).filter((u) => u.startsWith(scope))
      .map((u) => u.slice(scope.length));
    out.push({ name, files: files.sort() });
  }
  return out;
});

// A phone held upright, touch only.
const PHONE = {
  viewport: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
  userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/126.0 Mobile Safari/537.36',
};

// True when a URL's path is the file `name` under the name the build gave it
// (zelq-block.data as zelq-block.3f2a09c1.data).
function hashedAs(pathname, name) {
  const dot = name.lastIndexOf('.');
  const last = pathname.slice(pathname.lastIndexOf('/') + 1);
  return last === name || new RegExp(`^${name.slice(0, dot)}\\.[0-9a-f]{8}\\${name.slice(dot)}$`).test(last);
}

// One file of the first download that cannot be had (the network is gone), or the data
// package answered 200 with bytes that are not this build's (a host's error page): the
// loading screen gives way to the reason, with a Reload, instead of waiting for ever.
async function firstDownloadFails(browser, site, root, check) {
  const server = await serve(root, site);
  const cases = [
    ...['zelq-block.js', 'zelq-block.wasm', 'zelq-block.data'].map((file) => ({ file, what: `without ${file}`,
      answer: (request) => request.abort('internetdisconnected'), reason: '' })),
    { file: 'zelq-block.data', what: 'with an error page for zelq-block.data, answered 200',
      answer: (request) => request.respond({ status: 200, contentType: 'text/html', body: '<html>Not here</html>' }),
      reason: 'The game stopped: zelq-block.data is not this page\'s (/data/' },
  ];
  for (const c of cases) {
    const page = await browser.newPage();
    await page.setRequestInterception(true);
    page.on('request', (request) => {
      if (hashedAs(new URL(request.url()).pathname, c.file)) c.answer(request);
      else request.continue();
    });
    await page.goto(server.url);
    const told = await page.waitForFunction(() => document.getElementById('status').textContent !== '',
      { timeout: 60000 }).then(() => true, () => false);
    const seen = await page.evaluate(() => {
      const reload = document.getElementById('reload-button');
      return { loading: !document.getElementById('loading').hidden, status: document.getElementById('status').textContent,
        reload: !!reload && getComputedStyle(reload).display !== 'none' && reload.textContent };
    });
    check(`${c.what} the loading screen gives way to the reason the game cannot start, and a Reload`,
      told && !seen.loading && seen.status.startsWith('The game stopped: ') && seen.status.startsWith(c.reason) &&
      seen.reload === 'Reload', `loading screen ${seen.loading ? 'still shown' : 'gone'}, status "${seen.status}", ` +
      `button ${JSON.stringify(seen.reload)}`);
    await page.close();
  }
  await server.stop();
}

// A stage picture the server answers with bytes no browser can show, on a page without
// an offline copy (a site on plain http has none): the run goes on without the picture,
// and the page asks the server for it once when the stream reaches it and once when the
// stage wants it, not once a frame.
async function brokenPictureNotHammered(browser, site, root, check) {
  const server = await serve(root, site);
  const page = await browser.newPage();
  await page.setBypassServiceWorker(true);
  await page.setRequestInterception(true);
  let asked = 0;
  page.on('request', (request) => {
    if (new URL(request.url()).pathname.endsWith('/data/stage01.png')) {
      ++asked;
      request.respond({ status: 200, contentType: 'image/png', body: 'not a picture' });
    } else {
      request.continue();
    }
  });
  await page.goto(server.url);
  const ticks = () => page.evaluate(() => Module.zelqTicks);
  const waitTicks = async (count) => {
    const target = (await ticks()) + count;
    await page.waitForFunction((t) => window.Module && Module.zelqTicks >= t, { timeout: 120000 }, target);
  };
  await page.waitForFunction(() => window.Module && Module.zelqTicks >= 10, { timeout: 60000 });
  await page.keyboard.down('z');
  await waitTicks(3);
  await page.keyboard.up('z');
  // Well into stage 1, whose start loads the picture.
  await waitTicks(500);
  check('a stage picture no browser can show is asked for at most twice, not once a frame',
    asked >= 1 && asked <= 2, `asked ${asked} times`);
  await page.close();
  await server.stop();
}

module.exports = async function network(browser, { args, check, pageTools, simFrame, sleep }) {
  const site = path.join(args.root, 'build-web', 'site');
  const all = siteFiles(site);

  await firstDownloadFails(browser, site, args.root, check);
  await brokenPictureNotHammered(browser, site, args.root, check);

  // Fast 4G, a phone, a first visit.
  {
    const server = await serve(args.root, site);
    const page = await browser.newPage();
    await page.emulate(PHONE);
    const client = await page.createCDPSession();
    await client.send('Network.enable');
    await client.send('Network.emulateNetworkConditions', FAST_4G);
    // What the loading screen shows, every change of it, from the first byte of the page.
    await page.evaluateOnNewDocument(() => {
      window.zelqSeen = { widths: [], texts: [] };
      const look = () => {
        const fill = document.getElementById('bar-fill');
        const status = document.getElementById('status');
        if (fill) {
          const width = fill.style.width || '0%';
          if (window.zelqSeen.widths[window.zelqSeen.widths.length - 1] !== width) window.zelqSeen.widths.push(width);
        }
        const text = document.body ? document.body.innerText : '';
        if (text && !window.zelqSeen.texts.includes(text)) window.zelqSeen.texts.push(text);
      };
      new MutationObserver(look).observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
    });
    const t = pageTools(page);
    await page.goto(server.url);
    await t.waitTitle(3);
    const atTitle = await page.evaluate(() => ({
      seen: window.zelqSeen,
      loadingHidden: document.getElementById('loading').hidden,
      tunes: performance.getEntriesByType('resource').filter((e) => /\.ogg$/.test(e.name) && e.responseEnd > 0)
        .map((e) => e.name.replace(/.*\//, '')),
      left: Module.zelqStreamLeft,
      bytes: performance.getEntriesByType('resource').concat(performance.getEntriesByType('navigation'))
        .filter((e) => e.responseEnd <= Module.zelqTitleAt).reduce((sum, e) => sum + e.transferSize, 0),
    }));
    console.log(`info: Fast 4G: ${(atTitle.bytes / 1048576).toFixed(2)} MiB fetched before the title`);
    const widths = atTitle.seen.widths.map(parseFloat);
    check('on Fast 4G the loading screen\'s bar moves, then gives way to the title',
      widths.some((w) => w > 0 && w < 100) && new Set(widths).size >= 3 && atTitle.loadingHidden, atTitle.seen.widths.join(' '));
    check('on Fast 4G Emscripten\'s own status text never shows',
      !atTitle.seen.texts.some((text) => /Downloading|Preparing|Running\.\.\./.test(text)),
      atTitle.seen.texts.filter((text) => /Downloading|Preparing|Running/.test(text)).join(' | '));
    // The first download holds what the title draws and what the game reads without
    // waiting: no tune (they are most of the game's bytes), and the whole of it, headers
    // and all, within 400 KB.
    const packedTunes = firstPackageTunes(site);
    check('on Fast 4G at most 400 KB come before the title, and no tune',
      atTitle.bytes <= FIRST_DOWNLOAD_MOST && packedTunes.length === 0,
      `${atTitle.bytes} bytes; tunes in the first package: ${packedTunes.join(' ')}`);
    check('on Fast 4G the title shows before the last tune has come',
      !atTitle.tunes.includes('bgm11.ogg') && atTitle.left > 0, `tunes in: ${atTitle.tunes.join(' ')}; ${atTitle.left} pieces to come`);

    // A run started at once: stage 1 as the simulator plays it, its picture and all.
    const ranking = await t.pageRanking();
    await t.waitTitle(10);
    await t.tap('z');
    await t.waitTicks(257);
    await t.matches('on Fast 4G a run started at once plays stage 1 as the simulator does', await t.shoot('fast4g-stage'),
      simFrame('sim-fast4g-stage', ranking, `9 0\n1 ${START_MASK}\n`, 10 + 250));
    check('no error on Fast 4G', t.problems.length === 0, t.problems.join(' | '));
    await page.close();
    await server.stop();
  }

  // Offline, the server stopped: a run reaches stage 2 with its picture.
  {
    const server = await serve(args.root, site);
    const page = await browser.newPage();
    await page.setViewport({ width: 800, height: 1000, deviceScaleFactor: 1 });
    const t = pageTools(page);
    await page.goto(server.url);
    await t.waitTitle(3);
    // Every piece arrived and the offline copy holds every file of the build.
    const deadline = Date.now() + 120000;
    let held = [];
    while (Date.now() < deadline) {
      const left = await page.evaluate(() => Module.zelqStreamLeft);
      held = (await cachedFiles(page)).filter((c) => c.name.startsWith('zelq-block '));
      if (left === 0 && held.length === 1 && all.every((f) => held[0].files.includes(f))) break;
      await sleep(250);
    }
    check('after a first visit the offline copy holds every file of the build, the page itself too',
      held.length === 1 && all.every((f) => held[0].files.includes(f)) && held[0].files.includes(''),
      held.map((c) => `${c.name}: ${all.filter((f) => !c.files.includes(f)).join(' ') || 'all'}`).join('; '));
    await server.stop();
    await page.reload();
    await t.waitTitle(10);
    // An empty first stage is cleared as it starts, so the run gets to stage 2 at once.
    await page.evaluate(() => FS.writeFile('/data/block_01.dat', '00000000\n'));
    const ranking = await t.pageRanking();
    // The second press comes once stage 1 has started, and so is cleared.
    await t.tap('z');
    await t.waitTicks(200);
    await t.tap('z');
    await t.waitTicks(257);
    const frame = simFrame('sim-offline-stage2', ranking, `9 0\n1 ${START_MASK}\n199 0\n1 ${START_MASK}\n`, 10 + 200 + 250,
      [], (data) => {
        const layout = path.join(data, 'data', 'block_01.dat');
        fs.unlinkSync(layout);
        fs.writeFileSync(layout, '00000000\n');
      });
    await t.matches('offline, with the server stopped, a run reaches stage 2 and shows it with its picture',
      await t.shoot('offline-stage2'), frame);
    check('no error offline', t.problems.length === 0, t.problems.join(' | '));
    await page.close();
  }

  // Two copies on one origin, of two builds: /a/ and /b/ (the same site with one file
  // changed, and so its own version).
  {
    const root = path.join(args.work, 'two-copies');
    fs.mkdirSync(root, { recursive: true });
    // A copy of the site as another build: one file changed, the worker's version and
    // digests written again as the build writes them.
    const build = (copy, mark) => {
      const dir = path.join(root, copy);
      if (!fs.existsSync(dir)) fs.cpSync(site, dir, { recursive: true, dereference: true });
      if (mark) fs.appendFileSync(path.join(dir, 'index.html'), `<!-- ${mark} -->\n`);
      execFileSync('cmake', [`-DSOURCE=${path.join(args.root, 'web', 'sw.js')}`, `-DSITE=${dir}`,
        '-P', path.join(args.root, 'web', 'site_version.cmake')]);
    };
    build('a', '');
    build('b', 'the other copy');
    const server = await serve(args.root, root);
    const page = await browser.newPage();
    await page.setViewport({ width: 800, height: 1000, deviceScaleFactor: 1 });
    const t = pageTools(page);
    const visit = async (copy) => {
      await page.goto(server.url + copy + '/');
      await t.waitTitle(3);
      await page.evaluate(() => navigator.serviceWorker.ready);
      const until = Date.now() + 120000;
      while (Date.now() < until && (await page.evaluate(() => Module.zelqStreamLeft)) !== 0) await sleep(250);
      await sleep(500);
    };
    await visit('a');
    await visit('b');
    const caches = (await page.evaluate(() => caches.keys())).filter((n) => n.startsWith('zelq-block'));
    const scoped = (copy) => caches.filter((n) => n.startsWith(`zelq-block ${server.url}${copy}/ `));
    check('two copies on one origin each keep their own offline copy',
      scoped('a').length === 1 && scoped('b').length === 1, caches.join(' | '));
    const whole = await page.evaluate(async (names, files) => {
      const out = {};
      for (const name of names) {
        const cache = await caches.open(name);
        const scope = name.split(' ')[1];
        out[name] = [];
        for (const f of files) if (!(await cache.match(scope + f))) out[name].push(f);
      }
      return out;
    }, caches, all);
    check('each copy\'s cache holds its whole build, zelq-block.wasm too',
      Object.values(whole).length === 2 && Object.values(whole).every((missing) => missing.length === 0), JSON.stringify(whole));

    // A new build of /a/ while a page of the old one is open: it waits, and the open page
    // keeps being served the old build whole.
    await page.goto(server.url + 'a/');
    await t.waitTitle(3);
    build('a', 'a new build');
    const update = await page.evaluate(async () => {
      const registration = await navigator.serviceWorker.getRegistration();
      let changed = false;
      navigator.serviceWorker.addEventListener('controllerchange', () => { changed = true; });
      await page_update(registration);
      async function page_update(r) {
        await r.update();
        const worker = r.installing || r.waiting;
        if (worker && worker.state !== 'installed') {
          await new Promise((resolve) => worker.addEventListener('statechange', () => {
            if (worker.state !== 'installing') resolve();
          }));
        }
      }
      await new Promise((resolve) => setTimeout(resolve, 1000));
      return { waiting: !!registration.waiting, changed };
    }).catch((e) => ({ error: String(e) }));
    check('a new build waits while a page of the old one is open, and never takes it over',
      update.waiting === true && update.changed === false, JSON.stringify(update));

    // A server caught half-way through an update: /c/'s worker is of a new build, but one
    // of the files it caches is still another build's. No offline copy is made of that mix.
    build('c', 'half updated');
    fs.appendFileSync(path.join(root, 'c', 'icon-512.png'), 'another build\'s bytes');
    await page.goto(server.url + 'c/');
    await t.waitTitle(3);
    await sleep(3000);
    const half = await page.evaluate(async () => {
      const registration = await navigator.serviceWorker.getRegistration();
      const out = { active: !!(registration && registration.active), data: [] };
      for (const name of await caches.keys()) {
        if (name.includes('/c/') && await (await caches.open(name)).match('icon-512.png')) out.data.push(name);
      }
      return out;
    });
    check('a server half-way through an update gives no offline copy of the mix',
      !half.active && half.data.length === 0, JSON.stringify(half));
    await server.stop();
    // Both start with the server gone.
    for (const copy of ['a', 'b']) {
      await page.goto(server.url + copy + '/').catch(() => {});
      const ok = await page.waitForFunction(() => window.Module && Module.zelqTicks >= 3, { timeout: 30000 })
        .then(() => true, () => false);
      check(`offline, copy /${copy}/ starts from its own offline copy`, ok);
    }
    check('no error with two copies', t.problems.length === 0, t.problems.join(' | '));
    await page.close();
  }
};
module.exports.firstDownloadFails = firstDownloadFails;
module.exports.serve = serve;
module.exports.FAST_4G = FAST_4G;
module.exports.brokenPictureNotHammered = brokenPictureNotHammered;
