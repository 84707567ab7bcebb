// Run in the page through WebDriver: clicks the sidebar link to `href` and
// returns the wall-clock time of the click (null: no such link), so that a
// benchmark times a page change from the moment a person's click lands.
export const SIDEBAR_CLICK = `
  const [href] = args;
  const link = [...document.querySelectorAll("aside nav a[data-nav-key]")].find((a) => a.getAttribute("href") === href);
  if (!link) return null;
  const at = Date.now();
  link.click();
  return at;`;
