// A relaunch of the desktop program opens the sign-in page. With a session on
// the device the page goes straight on to the workspace, so its form must not
// be painted first: a script in the page, run while the page is parsed (before
// its first paint), marks the document when the device holds a session, and
// the stylesheet keeps the form hidden while the mark is there. The page
// clears the mark when it leaves, or when the stored session turns out not to
// start (the form is needed after all).
import { NATIVE_DISPLAY_CACHE_KEY } from "@/lib/offline/session/offline-session";
import { ASSET_HOST } from "@/lib/shell/native-bridge";
import { EMBEDDED_PAGE_HOST, EMBEDDED_PAGE_SCHEME, SHELL_BRIDGE_GLOBALS } from "@/lib/shell/shell-constants";

/** On the html element while a stored session is being resumed; the stylesheet hides the sign-in form under it. */
export const RESUMING_SESSION_ATTRIBUTE = "data-resuming-session";

/**
 * The script's text: a stamped display cache means the device had a
 * session. In the desktop program's pages only (its page origin, or its page
 * bridge, which it puts into the page before any of the page's scripts run);
 * a browser has no stored native session. The
 * program admits inline scripts by the hash of their text, which its build
 * takes from the exported page.
 */
export const LOGIN_RESUME_SCRIPT =
  "(function(){try{" +
  `var l=location,h=l.hostname.toLowerCase(),p=l.protocol.toLowerCase();` +
  `var b=${JSON.stringify(SHELL_BRIDGE_GLOBALS)},s=false;` +
  'for(var i=0;i<b.length;i++)if(window[b[i]]&&typeof window[b[i]]==="object")s=true;' +
  `if(!s&&p!==${JSON.stringify(`${EMBEDDED_PAGE_SCHEME.toLowerCase()}:`)}&&h!==${JSON.stringify(EMBEDDED_PAGE_HOST.toLowerCase())}&&h!==${JSON.stringify(ASSET_HOST)})return;` +
  `var v=JSON.parse(localStorage.getItem(${JSON.stringify(NATIVE_DISPLAY_CACHE_KEY)})||"null");` +
  `if(v&&typeof v==="object"&&typeof v.cachedAt==="string"&&v.cachedAt!=="")document.documentElement.setAttribute(${JSON.stringify(RESUMING_SESSION_ATTRIBUTE)},"true")` +
  "}catch(e){}})()";

/** Shows the sign-in form again (the session did not start, or the page is left). */
export function endSessionResume(): void {
  if (typeof document === "undefined") return;
  document.documentElement.removeAttribute(RESUMING_SESSION_ATTRIBUTE);
}
