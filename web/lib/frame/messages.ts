// The message catalogue of the built-in pages: one locale, compiled in.
import englishMessages from "@/messages/en.json";

export const APP_LOCALE = "en";
export const APP_TIME_ZONE = "Asia/Kolkata";

export type AppMessages = typeof englishMessages;

export const appMessages: AppMessages = englishMessages;
