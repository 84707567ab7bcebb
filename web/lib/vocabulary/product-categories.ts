// The built-in product categories of each trade, with their subcategories,
// and the label lookups that older stored category keys still go through.
import { isShopSector, SHOP_SECTORS, type SectorList, type ShopSector } from "./shop-sectors.ts";

export interface ProductSubcategory {
  key: string;
  label: string;
}

export interface ProductCategory {
  sector: ShopSector;
  key: string;
  label: string;
  subcategories: readonly ProductSubcategory[];
}

type SubcategoryPairs = readonly (readonly [key: string, label: string])[];

function subcategories(pairs: SubcategoryPairs): ProductSubcategory[] {
  return pairs.map(([key, label]) => ({ key, label }));
}

export const DEFAULT_SUBCATEGORIES: readonly ProductSubcategory[] = subcategories([
  ["general", "General"],
  ["misc", "Miscellaneous"],
]);

export const GENDER_SUBCATEGORIES: readonly ProductSubcategory[] = [
  ...subcategories([
    ["men", "Men"],
    ["women", "Women"],
    ["kids", "Kids"],
    ["unisex", "Unisex"],
  ]),
  ...DEFAULT_SUBCATEGORIES,
];

/** Named subcategories followed by the default pair. */
function named(pairs: SubcategoryPairs): ProductSubcategory[] {
  return [...subcategories(pairs), ...DEFAULT_SUBCATEGORIES];
}

type CategoryRow = readonly [key: string, label: string, subcategories?: readonly ProductSubcategory[]];

const CATEGORY_ROWS: Readonly<Record<ShopSector, readonly CategoryRow[]>> = {
  CLOTHING: [
    ["tshirts", "T-Shirts", GENDER_SUBCATEGORIES],
    ["shirts", "Shirts", GENDER_SUBCATEGORIES],
    ["jeans", "Jeans", GENDER_SUBCATEGORIES],
    ["trousers", "Trousers", GENDER_SUBCATEGORIES],
    ["shorts", "Shorts", GENDER_SUBCATEGORIES],
    ["jackets", "Jackets", GENDER_SUBCATEGORIES],
    ["sweaters", "Sweaters", GENDER_SUBCATEGORIES],
    ["hoodies", "Hoodies", GENDER_SUBCATEGORIES],
    ["innerwear", "Innerwear", named([["vests", "Vests"], ["briefs", "Briefs"], ["socks", "Socks"]])],
    ["ethnic", "Ethnic Wear", named([["kurtas", "Kurtas"], ["sarees", "Sarees"], ["lehengas", "Lehengas"]])],
    ["kids", "Kids Wear", named([["infant", "Infant"], ["boys", "Boys"], ["girls", "Girls"]])],
    ["accessories", "Accessories", named([["belts", "Belts"], ["caps", "Caps"], ["wallets", "Wallets"]])],
    ["clothing-footwear", "Footwear"],
    ["other", "Other"],
  ],
  FOOTWEAR: [
    ["casual-shoes", "Casual Shoes", GENDER_SUBCATEGORIES],
    ["formal-shoes", "Formal Shoes", GENDER_SUBCATEGORIES],
    ["sports-shoes", "Sports Shoes", GENDER_SUBCATEGORIES],
    ["sandals", "Sandals & Slippers", GENDER_SUBCATEGORIES],
    ["boots", "Boots", GENDER_SUBCATEGORIES],
    ["school-shoes", "School Shoes"],
    ["footwear-care", "Shoe Care & Accessories", named([["polish", "Polish"], ["laces", "Laces"], ["insoles", "Insoles"]])],
    ["other", "Other"],
  ],
  GROCERY: [
    ["staples", "Staples & Rice", named([["rice", "Rice"], ["atta", "Atta & Flour"], ["dal", "Dal & Pulses"], ["oil", "Oil & Ghee"]])],
    ["snacks", "Snacks & Biscuits", named([["biscuits", "Biscuits"], ["namkeen", "Namkeen"], ["chips", "Chips"]])],
    ["beverages", "Beverages", named([["tea", "Tea"], ["coffee", "Coffee"], ["soft-drinks", "Soft drinks"]])],
    ["dairy", "Dairy & Bread", named([["milk", "Milk"], ["curd", "Curd & Paneer"], ["bread", "Bread"]])],
    ["personal-care", "Personal Care", named([["soap", "Soap"], ["shampoo", "Shampoo"], ["oral-care", "Oral care"]])],
    ["household", "Household", named([["detergent", "Detergent"], ["cleaners", "Cleaners"]])],
    ["spices", "Spices & Masala", named([["whole-spices", "Whole spices"], ["masala-mixes", "Masala mixes"]])],
    ["frozen", "Frozen & Cold", named([["ice-cream", "Ice cream"], ["frozen-snacks", "Frozen snacks"]])],
    ["other", "Other"],
  ],
  ELECTRONICS: [
    ["mobile", "Mobile & Tablets", named([["smartphones", "Smartphones"], ["tablets", "Tablets"], ["feature-phones", "Feature phones"]])],
    ["electronics-accessories", "Accessories", named([["chargers", "Chargers"], ["cables", "Cables"], ["cases", "Cases & covers"]])],
    ["appliances", "Appliances", named([["kitchen-appliances", "Kitchen appliances"], ["fans", "Fans"]])],
    ["computer", "Computer & IT", named([["laptops", "Laptops"], ["peripherals", "Peripherals"], ["storage", "Storage"]])],
    ["audio", "Audio & TV", named([["headphones", "Headphones"], ["speakers", "Speakers"], ["televisions", "Televisions"]])],
    ["other", "Other"],
  ],
  COSMETICS: [
    ["skincare", "Skin Care", named([["face-wash", "Face wash"], ["moisturiser", "Moisturiser"], ["sunscreen", "Sunscreen"]])],
    ["makeup", "Makeup", named([["lipstick", "Lipstick"], ["foundation", "Foundation"], ["kajal", "Kajal & eyeliner"]])],
    ["haircare", "Hair Care", named([["hair-oil", "Hair oil"], ["shampoo", "Shampoo"], ["conditioner", "Conditioner"]])],
    ["fragrance", "Fragrance", named([["perfume", "Perfume"], ["deodorant", "Deodorant"]])],
    ["grooming", "Men's Grooming", named([["shaving", "Shaving"], ["beard-care", "Beard care"]])],
    ["other", "Other"],
  ],
  PHARMACY: [
    ["otc", "OTC Medicines", named([["pain-relief", "Pain relief"], ["cold-cough", "Cold & cough"], ["digestive", "Digestive"]])],
    ["prescription", "Prescription", named([["antibiotics", "Antibiotics"], ["chronic-care", "Chronic care"]])],
    ["vitamins", "Vitamins & Supplements", named([["multivitamins", "Multivitamins"], ["protein", "Protein"]])],
    ["pharmacy-personal-care", "Personal Care"],
    ["devices", "Medical Devices", named([["bp-monitors", "BP monitors"], ["glucometers", "Glucometers"], ["thermometers", "Thermometers"]])],
    ["other", "Other"],
  ],
  RESTAURANT: [
    ["starters", "Starters", named([["veg-starters", "Veg starters"], ["non-veg-starters", "Non-veg starters"]])],
    ["main-course", "Main Course", named([["veg-mains", "Veg mains"], ["non-veg-mains", "Non-veg mains"], ["breads", "Breads"], ["rice-dishes", "Rice dishes"]])],
    ["beverages", "Beverages"],
    ["desserts", "Desserts", named([["sweets", "Sweets"], ["ice-creams", "Ice creams"]])],
    ["raw", "Raw Ingredients", named([["vegetables", "Vegetables"], ["grains", "Grains"], ["dairy-raw", "Dairy"]])],
    ["packaging", "Packaging", named([["containers", "Containers"], ["bags", "Bags"]])],
    ["other", "Other"],
  ],
  HARDWARE: [
    ["tools", "Tools", named([["hand-tools", "Hand tools"], ["power-tools", "Power tools"]])],
    ["plumbing", "Plumbing", named([["pipes", "Pipes"], ["fittings", "Fittings"], ["taps", "Taps"]])],
    ["electrical", "Electrical", named([["wires", "Wires & cables"], ["switches", "Switches"], ["bulbs", "Bulbs"]])],
    ["paint", "Paint", named([["emulsion", "Emulsion"], ["enamel", "Enamel"], ["primer", "Primer"]])],
    ["building", "Building Material", named([["cement", "Cement"], ["sand", "Sand & aggregate"], ["steel", "Steel"]])],
    ["other", "Other"],
  ],
  FURNITURE: [
    ["living", "Living Room", named([["sofas", "Sofas"], ["tables", "Tables"]])],
    ["bedroom", "Bedroom", named([["beds", "Beds"], ["wardrobes", "Wardrobes"], ["mattresses", "Mattresses"]])],
    ["dining", "Dining", named([["dining-sets", "Dining sets"], ["chairs", "Chairs"]])],
    ["office", "Office", named([["office-chairs", "Office chairs"], ["desks", "Desks"]])],
    ["furnishing", "Furnishing & Decor", named([["curtains", "Curtains"], ["bedsheets", "Bedsheets"], ["decor", "Decor"]])],
    ["other", "Other"],
  ],
  STATIONERY: [
    ["books", "Books", named([["textbooks", "Textbooks"], ["fiction", "Fiction"], ["reference", "Reference"]])],
    ["notebooks", "Notebooks & Paper", named([["ruled", "Ruled"], ["plain", "Plain"], ["registers", "Registers"]])],
    ["writing", "Writing", named([["pens", "Pens"], ["pencils", "Pencils"], ["markers", "Markers"]])],
    ["office-supplies", "Office Supplies", named([["files", "Files & folders"], ["staplers", "Staplers"], ["paper", "Printing paper"]])],
    ["art", "Art & Craft", named([["colours", "Colours"], ["brushes", "Brushes"], ["craft-paper", "Craft paper"]])],
    ["other", "Other"],
  ],
  JEWELLERY: [
    ["gold", "Gold", named([["rings", "Rings"], ["chains", "Chains"], ["earrings", "Earrings"], ["bangles", "Bangles"]])],
    ["silver", "Silver", named([["rings", "Rings"], ["chains", "Chains"], ["anklets", "Anklets"], ["coins", "Coins"]])],
    ["diamond", "Diamond & Stones", named([["rings", "Rings"], ["earrings", "Earrings"], ["pendants", "Pendants"]])],
    ["imitation", "Imitation & Fashion", named([["necklaces", "Necklaces"], ["earrings", "Earrings"], ["bangles", "Bangles"]])],
    ["other", "Other"],
  ],
  AUTOMOTIVE: [
    ["spare-parts", "Spare parts", named([["engine", "Engine"], ["brake", "Brake"], ["suspension", "Suspension"], ["electrical", "Electrical"]])],
    [
      "body-parts",
      "Body parts & panels",
      subcategories([
        ["headlight-visor", "Headlight Visor"],
        ["front-fender", "Front Fender"],
        ["side-panel", "Side Panel"],
        ["tail-panel", "Tail Panel"],
        ["tpfc", "TPFCs"],
        ["visor-glass", "Visor Glass"],
        ["engine-guards", "Engine Guards"],
        ["front-indicator-panel", "Front Indicator Panel"],
        ["front-nose", "Front Nose"],
        ["lower-body", "Lower Body"],
        ["foot-trims", "Foot Trims"],
        ["back-plates", "Back Plates"],
        ["inner-body", "Inner Body"],
        ["rear-mudguards", "Rear Mudguards"],
        ["meter-cowlings", "Meter Cowlings"],
        ["chrome-garnish", "Chrome Garnish"],
      ]),
    ],
    ["helmets", "Helmets", named([["full-face", "Full face"], ["open-face", "Open face"], ["off-road", "Off-road"]])],
    ["visors", "Visors & shields", named([["clear", "Clear"], ["tinted", "Tinted"], ["iridium", "Iridium"]])],
    ["lights", "Lights", named([["headlamp", "Headlamp"], ["indicator", "Indicator"], ["tail-lamp", "Tail lamp"]])],
    ["mirrors", "Mirrors"],
    ["tyres", "Tyres & wheels", named([["car", "Car"], ["bike", "Two-wheeler"], ["commercial", "Commercial"]])],
    ["lubricants", "Lubricants & fluids", named([["engine-oil", "Engine oil"], ["gear-oil", "Gear oil"], ["coolant", "Coolant"]])],
    ["accessories", "Accessories", named([["interior", "Interior"], ["exterior", "Exterior"], ["care", "Care & cleaning"]])],
    ["batteries", "Batteries"],
    ["other", "Other"],
  ],
  GENERAL: [
    ["daily", "Daily Needs"],
    ["home", "Home & Kitchen", named([["kitchenware", "Kitchenware"], ["cleaning", "Cleaning"], ["plasticware", "Plasticware"]])],
    ["personal", "Personal Care"],
    ["seasonal", "Seasonal", named([["festive", "Festive"], ["summer", "Summer"], ["winter", "Winter"]])],
    ["other", "Other"],
  ],
  SERVICES: [
    ["repair", "Repair & Maintenance", named([["mobile-repair", "Mobile repair"], ["appliance-repair", "Appliance repair"]])],
    ["salon", "Salon & Wellness", named([["hair", "Hair"], ["skin", "Skin"], ["spa", "Spa"]])],
    ["professional", "Professional Services", named([["consulting", "Consulting"], ["tax-filing", "Tax filing"]])],
    ["amc", "Plans & AMC", named([["annual-plan", "Annual plan"], ["monthly-plan", "Monthly plan"]])],
    ["other", "Other"],
  ],
  OTHER: [
    ["products", "Products"],
    ["services", "Services"],
    ["other", "Other"],
  ],
};

export const PRODUCT_CATEGORIES: Readonly<Record<ShopSector, readonly ProductCategory[]>> = Object.fromEntries(
  SHOP_SECTORS.map((sector) => [
    sector,
    CATEGORY_ROWS[sector].map(([key, label, subs]) => ({
      sector,
      key,
      label,
      subcategories: subs ?? DEFAULT_SUBCATEGORIES,
    })),
  ]),
) as Record<ShopSector, ProductCategory[]>;

/** Labels of category keys that older records still carry. */
const OLDER_CATEGORY_LABELS: Readonly<Record<string, string>> = {
  men: "Men",
  women: "Women",
  kids: "Kids Wear",
  footwear: "Footwear",
  accessories: "Accessories",
  ethnic: "Ethnic Wear",
  innerwear: "Innerwear",
  mobile: "Mobile & Tablets",
  "personal-care": "Personal Care",
};

/** Labels of subcategory keys that older records still carry. */
const OLDER_SUBCATEGORY_LABELS: Readonly<Record<string, string>> = {
  fairing: "Fairing",
  tank: "Tank",
  fender: "Fender",
};

const ALL_CATEGORIES: readonly ProductCategory[] = SHOP_SECTORS.flatMap((sector) => PRODUCT_CATEGORIES[sector]);

/** By key, the first category in sector order: beverages is GROCERY's, accessories CLOTHING's. */
const CATEGORY_BY_KEY: ReadonlyMap<string, ProductCategory> = (() => {
  const index = new Map<string, ProductCategory>();
  for (const category of ALL_CATEGORIES) if (!index.has(category.key)) index.set(category.key, category);
  return index;
})();

/** The categories of the sectors (GENERAL for none or an unknown one), each key once. */
export function categoriesForSectors(sectors: SectorList): ProductCategory[] {
  const list = sectors && sectors.length > 0 ? sectors : ["GENERAL"];
  const seen = new Set<string>();
  const categories: ProductCategory[] = [];
  for (const sector of list) {
    for (const category of PRODUCT_CATEGORIES[isShopSector(sector) ? sector : "GENERAL"]) {
      if (seen.has(category.key)) continue;
      seen.add(category.key);
      categories.push(category);
    }
  }
  return categories;
}

/** The categories a shop of these sectors is offered (custom categories aside). */
export const shopCategoriesFor = categoriesForSectors;

export function builtInCategoryLabel(key: string | null | undefined): string | null {
  if (!key) return null;
  return CATEGORY_BY_KEY.get(key)?.label ?? OLDER_CATEGORY_LABELS[key] ?? null;
}

/**
 * The label of a subcategory: within its category first, then the first
 * subcategory with that key anywhere. The search runs over every sector's
 * categories, so a subcategory of a category whose key another sector owns in
 * the index (AUTOMOTIVE's accessories -> interior) still finds its label.
 */
export function subcategoryLabel(categoryKey: string | null | undefined, subKey: string | null | undefined): string | null {
  if (!subKey) return null;
  const own = categoryKey ? CATEGORY_BY_KEY.get(categoryKey) : undefined;
  const inOwn = own?.subcategories.find((sub) => sub.key === subKey);
  if (inOwn) return inOwn.label;
  for (const category of CATEGORY_BY_KEY.values()) {
    const found = category.subcategories.find((sub) => sub.key === subKey);
    if (found) return found.label;
  }
  for (const category of ALL_CATEGORIES) {
    const found = category.subcategories.find((sub) => sub.key === subKey);
    if (found) return found.label;
  }
  return OLDER_SUBCATEGORY_LABELS[subKey] ?? null;
}
