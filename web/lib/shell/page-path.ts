// The route of the page being shown. The desktop shell loads a built-in page
// as its file, "<route>/index.html", and the router reports that file path;
// route rules and stored navigation targets want the route itself.
import { routePath } from "@/lib/shell/in-app-path";

const PAGE_FILE_SUFFIX = "/index.html";

/** "/dashboard/index.html", "/dashboard/" and "/dashboard" are all "/dashboard"; "/index.html" is "/". */
export function pageRoute(pathname: string): string {
  const withoutFile = pathname.endsWith(PAGE_FILE_SUFFIX) ? pathname.slice(0, -PAGE_FILE_SUFFIX.length + 1) : pathname;
  return routePath(withoutFile === "" ? "/" : withoutFile);
}
