// Opens a published page in Chromium, runs axe-core over it in the light and
// the dark scheme, tries the search box and takes screenshots at a desktop
// and a phone width in each scheme.
//
//   node page_check.mjs PAGE OUTDIR CHROMIUM NODE_MODULES
//
// Prints one JSON object: the axe violations (id, impact, count), the
// entries shown after typing "eclair", the terms found by "strasse", "aero"
// and "lodz", and the screenshots written.
import { createRequire } from 'node:module';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const [page, outDir, chromiumPath, modules] = process.argv.slice(2);
const require = createRequire(path.join(modules, 'index.js'));
const { chromium } = require('playwright-core');
const axePath = require.resolve('axe-core/axe.min.js');

// The flags a closed network needs; Playwright adds --no-sandbox itself.
const browser = await chromium.launch({
  executablePath: chromiumPath,
  args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
         '--disable-component-update', '--disable-sync'],
});
const result = { violations: [], shownAfterSearch: -1, screenshots: [] };
try {
  const tab = await browser.newPage({ viewport: { width: 1280, height: 900 } });
  await tab.goto(pathToFileURL(page).href);
  await tab.addScriptTag({ path: axePath });
  const runAxe = (scheme) => tab.evaluate(async (scheme) => {
    const found = await window.axe.run(document);
    return found.violations.map((v) => ({ id: v.id, impact: v.impact, count: v.nodes.length,
                                          scheme }));
  }, scheme);
  // The light scheme, then the dark one built from the same colours.
  for (const scheme of ['light', 'dark']) {
    await tab.emulateMedia({ colorScheme: scheme });
    result.violations.push(...await runAxe(scheme));
    for (const width of [1280, 390]) {
      await tab.setViewportSize({ width, height: 900 });
      const shot = path.join(outDir, `modern-page-${scheme}-${width}.png`);
      await tab.screenshot({ path: shot, fullPage: false });
      result.screenshots.push(shot);
    }
  }
  await tab.emulateMedia({ colorScheme: 'light' });
  await tab.fill('#q', 'ECLAIR');
  result.shownAfterSearch = await tab.evaluate(
    () => [...document.querySelectorAll('dl.entries > dt')].filter((dt) => !dt.hidden).length);
  result.shownText = await tab.evaluate(() => document.getElementById('shown').textContent);
  // Letters without a decomposition are found as they are typed, as Find finds them.
  result.found = {};
  for (const typed of ['strasse', 'aero', 'lodz']) {
    await tab.fill('#q', typed);
    result.found[typed] = await tab.evaluate(
      () => [...document.querySelectorAll('dl.entries > dt')].filter((dt) => !dt.hidden)
        .map((dt) => dt.querySelector('.term').textContent));
  }
  await tab.fill('#q', '');
  // Without the script every entry shows and the search box does not.
  const plain = await browser.newContext({ javaScriptEnabled: false });
  const still = await plain.newPage();
  await still.goto(pathToFileURL(page).href);
  result.withoutScript = {
    entries: await still.locator('dl.entries > dt').count(),
    visible: await still.locator('dl.entries > dt:visible').count(),
    searchShown: await still.locator('#search').isVisible(),
  };
  await plain.close();
} finally {
  await browser.close();
}
process.stdout.write(JSON.stringify(result) + '\n');
