export const PRODUCT_NAME = "Kesto POS";
export const PRODUCT_WEB = "kesto.mx";
export const LOGO_URL = "/logo-kesto.png";
