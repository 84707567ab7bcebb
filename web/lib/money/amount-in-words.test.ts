import { describe, expect, it } from "vitest";

import { amountInWordsIndian } from "./amount-in-words";

describe("amountInWordsIndian", () => {
  it.each([
    [0, "Rupees Zero Only"],
    [0.5, "Rupees Zero and Fifty Paise Only"],
    [100000, "Rupees One Lakh Only"],
    [1234.05, "Rupees One Thousand Two Hundred Thirty Four and Five Paise Only"],
    [12345678.5, "Rupees One Crore Twenty Three Lakh Forty Five Thousand Six Hundred Seventy Eight and Fifty Paise Only"],
    [1, "Rupees One Only"],
    [19, "Rupees Nineteen Only"],
    [20, "Rupees Twenty Only"],
    [101, "Rupees One Hundred One Only"],
    [110, "Rupees One Hundred Ten Only"],
    [10000000, "Rupees One Crore Only"],
    [10001000, "Rupees One Crore One Thousand Only"],
    [99999999.99, "Rupees Nine Crore Ninety Nine Lakh Ninety Nine Thousand Nine Hundred Ninety Nine and Ninety Nine Paise Only"],
    [0.999, "Rupees One Only"], // a paisa count that rounds to 100 carries into the rupees
  ])("%d", (amount, words) => {
    expect(amountInWordsIndian(amount)).toBe(words);
  });

  it.each([
    [1000000000, "Rupees One Hundred Crore Only"],
    [12345678901, "Rupees One Thousand Two Hundred Thirty Four Crore Fifty Six Lakh Seventy Eight Thousand Nine Hundred One Only"],
    [1e12, "Rupees One Lakh Crore Only"],
  ])("writes %d with a crore count of 100 or more", (amount, words) => {
    expect(amountInWordsIndian(amount)).toBe(words);
  });

  it.each([
    [-150.5, "Minus Rupees One Hundred Fifty and Fifty Paise Only"],
    [-0.25, "Minus Rupees Zero and Twenty Five Paise Only"],
    [-0, "Rupees Zero Only"],
  ])("writes the negative amount %d of a credit note", (amount, words) => {
    expect(amountInWordsIndian(amount)).toBe(words);
  });

  it("never writes undefined", () => {
    for (const amount of [Number.NaN, Number.POSITIVE_INFINITY, 5e15, -1e10, 123456789.12]) {
      expect(amountInWordsIndian(amount)).not.toMatch(/undefined|NaN|\s{2}/);
    }
  });
});
