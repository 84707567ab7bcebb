// The validators as zod schemas, for forms validated by schema.
import { z } from "zod";

import { EMAIL_PATTERN, INPUT_LIMITS } from "@/lib/vocabulary/input-limits";
import { VALIDATION_MESSAGES, validatePhone } from "@/lib/vocabulary/validation";

export const emailSchema = z
  .string()
  .trim()
  .max(INPUT_LIMITS.EMAIL_MAX, VALIDATION_MESSAGES.emailTooLong)
  .regex(EMAIL_PATTERN, VALIDATION_MESSAGES.emailInvalid)
  .transform((email) => email.toLowerCase());

/** Optional phone; an empty one becomes null. */
export const optionalPhoneSchema = z
  .string()
  .trim()
  .max(INPUT_LIMITS.PHONE_MAX, VALIDATION_MESSAGES.phoneTooLong)
  .optional()
  .superRefine((phone, context) => {
    const message = validatePhone(phone);
    if (message) context.addIssue({ code: "custom", message });
  })
  .transform((phone) => (phone ? phone : null));

export const personNameSchema = z
  .string()
  .trim()
  .min(INPUT_LIMITS.PERSON_NAME_MIN, VALIDATION_MESSAGES.tooShort("Name", INPUT_LIMITS.PERSON_NAME_MIN))
  .max(INPUT_LIMITS.PERSON_NAME_MAX, VALIDATION_MESSAGES.tooLong("Name", INPUT_LIMITS.PERSON_NAME_MAX));
