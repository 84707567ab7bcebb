// Names, lines and mark images of the product and the company, in one table.

export const PRODUCT_NAME = "Vantrel";
export const COMPANY_NAME = "Orvane";

/** What the product is for, in one line. */
export const PRODUCT_DESCRIPTION = "Wholesale, warehouse, and manufacturing";
/** Beside the product name on the sign-in pages. */
export const PRODUCT_TAGLINE = PRODUCT_DESCRIPTION;
/** Under the company mark. */
export const COMPANY_TAGLINE = "Software for trading businesses";

export const MANAGED_BY_LINE = `Managed by ${COMPANY_NAME}`;
export const COMPANY_LINE = `${PRODUCT_NAME} is a product of ${COMPANY_NAME}`;

/** Mark images under /brand/, one for light pages and one for dark ones. */
export const BRAND_IMAGES = {
  productMarkLight: "/brand/vantrel-mark-light.svg",
  productMarkDark: "/brand/vantrel-mark-dark.svg",
  companyMarkLight: "/brand/orvane-mark-light.svg",
  companyMarkDark: "/brand/orvane-mark-dark.svg",
} as const;
