/** localStorage key of the theme preference: "light" or "dark"; absent means "system". */
export const THEME_STORAGE_KEY = "tv-theme";

/** Element id of the inline boot script in every page's head. */
export const THEME_BOOT_SCRIPT_ID = "tv-theme-init";

/**
 * Runs before first paint, so a page never flashes the wrong theme. The shell
 * admits inline scripts by the hash of their text, so this text must be the
 * same on every page and must not depend on anything known only at build time
 * of one page.
 */
export const THEME_BOOT_SCRIPT =
  "(function(){var d=document.documentElement;try{" +
  `var t=localStorage.getItem(${JSON.stringify(THEME_STORAGE_KEY)});` +
  'var k=t==="dark"||(t!=="light"&&window.matchMedia("(prefers-color-scheme: dark)").matches)?"dark":"light";' +
  "d.classList.add(k);d.style.colorScheme=k" +
  '}catch(e){d.classList.add("light")}})()';
