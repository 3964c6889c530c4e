// Opens the remote-control page from the running program as a phone would, checks how its seven
// button pictures load and stand, presses play/pause and waits for the frame to show the PC's
// name; takes a screenshot at phone size and writes what it saw as JSON to the result file.
//   node press_play.mjs blink|gecko <port> <result file> <screenshot file>
// Blink is Debian's Chromium as a phone (Android Chrome's User-Agent, touch, a phone's screen),
// driven by playwright-core; Gecko is Debian's Firefox ESR, driven by puppeteer-core over
// WebDriver BiDi. Neither library downloads a browser of its own.
import { chromium } from 'playwright-core';
import puppeteer from 'puppeteer-core';
import { readFileSync, renameSync, writeFileSync } from 'node:fs';

const [engine, port, resultFile, screenshotFile] = process.argv.slice(2);
const url = `http://127.0.0.1:${port}/`;
const probes = readFileSync(new URL('./page_probes.js', import.meta.url), 'utf8');
const probe = (name) => `(${probes}).${name}()`;

const PHONE = { width: 412, height: 915 };
const ANDROID_CHROME =
  'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/130.0.0.0 Mobile Safari/537.36';

async function until(what, condition, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await condition();
    if (value !== null && value !== undefined && value !== false) return value;
    if (Date.now() >= deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

// The page's requests by their ids, from start to end: a browser asks for its tab's icon after
// the load event, so the icon's answer ends the page load as far as the user is concerned.
class RequestLedger {
  constructor() {
    this.pending = new Map();
    this.favicon = 0;
  }
  started(id, url) {
    this.pending.set(id, url);
  }
  answered(url, status) {
    if (new URL(url).pathname === '/favicon.ico') this.favicon = status;
  }
  ended(id) {
    this.pending.delete(id);
  }
  // Waits (bounded) until the icon is answered and nothing is left open; says what is left.
  async settle(timeoutMs) {
    await until('the page load to end', () => this.favicon !== 0 && this.pending.size === 0, timeoutMs).catch(() => {});
    return [...this.pending.values()];
  }
}

async function driveBlink(result) {
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    // The machine has no network beyond loopback: keep Chromium from reaching out. Even so it
    // looks up Google's account and update hosts; the resolver rule answers every name but the
    // loopback address with "not found" before any lookup leaves the machine.
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync', '--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE 127.0.0.1'],
    timeout: 60000,
  });
  try {
    const context = await browser.newContext({
      viewport: PHONE, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true, userAgent: ANDROID_CHROME,
    });
    const page = await context.newPage();
    // Playwright keeps the request for /favicon.ico out of its own events; the DevTools protocol
    // shows every request.
    const ledger = new RequestLedger();
    const network = await context.newCDPSession(page);
    network.on('Network.requestWillBeSent', (e) => ledger.started(e.requestId, e.request.url));
    network.on('Network.responseReceived', (e) => ledger.answered(e.response.url, e.response.status));
    network.on('Network.loadingFinished', (e) => ledger.ended(e.requestId));
    network.on('Network.loadingFailed', (e) => ledger.ended(e.requestId));
    await network.send('Network.enable');
    await page.goto(url, { waitUntil: 'load', timeout: 30000 });
    result.pending = await ledger.settle(15000);
    result.favicon = ledger.favicon;
    Object.assign(result, JSON.parse(await page.evaluate(probe('layout'))));
    result.userAgent = await page.evaluate(() => navigator.userAgent);
    const pressed = page.waitForRequest((request) => request.url().endsWith('/host?m=pp'), { timeout: 15000 });
    await page.tap('img[src="GFX/pp_0.png"]');
    await pressed;
    result.frameText = await until('the frame to show the answer', () => page.evaluate(probe('frameText')), 15000);
    await page.screenshot({ path: screenshotFile });
  } finally {
    await browser.close();
  }
}

async function driveGecko(result) {
  const browser = await puppeteer.launch({
    browser: 'firefox',
    protocol: 'webDriverBiDi',
    executablePath: '/usr/bin/firefox-esr',
    headless: true,
    timeout: 60000,
    // The machine has no network beyond loopback. Firefox still looks up Mozilla's settings host
    // and the names of puppeteer's stand-in servers; with name lookups off, nothing but the
    // page's numeric loopback address is reached.
    extraPrefsFirefox: {
      'network.dns.disabled': true,
      'network.captive-portal-service.enabled': false,
      'network.connectivity-service.enabled': false,
      'network.dns.disablePrefetch': true,
      'network.prefetch-next': false,
      'browser.safebrowsing.update.enabled': false,
      'app.normandy.enabled': false,
    },
  });
  try {
    const page = await browser.newPage();
    await page.setViewport(PHONE);
    const ledger = new RequestLedger();
    page.on('request', (request) => ledger.started(request, request.url()));
    page.on('requestfinished', (request) => {
      ledger.answered(request.url(), request.response()?.status() ?? 0);
      ledger.ended(request);
    });
    page.on('requestfailed', (request) => ledger.ended(request));
    await page.goto(url, { waitUntil: 'load', timeout: 30000 });
    result.pending = await ledger.settle(15000);
    result.favicon = ledger.favicon;
    Object.assign(result, JSON.parse(await page.evaluate(probe('layout'))));
    result.userAgent = await page.evaluate(() => navigator.userAgent);
    await page.click('img[src="GFX/pp_0.png"]');
    result.frameText = await until('the frame to show the answer', () => page.evaluate(probe('frameText')), 15000);
    await page.screenshot({ path: screenshotFile });
  } finally {
    await browser.close();
  }
}

const result = { engine, pictures: 0, rows: [], frameText: '', favicon: 0, pending: [], userAgent: '', error: '' };
try {
  if (engine === 'blink') await driveBlink(result);
  else if (engine === 'gecko') await driveGecko(result);
  else throw new Error(`no such engine: ${engine}`);
} catch (error) {
  result.error = String(error.message ?? error);
}
// The test process reads the file as soon as it is there: it appears whole.
writeFileSync(`${resultFile}.part`, JSON.stringify(result));
renameSync(`${resultFile}.part`, resultFile);
process.exit(result.error ? 1 : 0);
