// Reading requests and writing answers in the contract's envelope.
import type { IncomingHttpHeaders, IncomingMessage, ServerResponse } from "node:http";

import type { z } from "zod";

import type { ApiError, ValidationIssue } from "../../web/lib/contract/server-contract.js";

/** Largest request body the stub reads; anything bigger is refused. */
export const MAX_BODY_BYTES = 5 * 1024 * 1024;

export interface ParsedRequest {
  method: string;
  /** Path without the query. */
  path: string;
  query: URLSearchParams;
  headers: IncomingHttpHeaders;
  /** The JSON body, the text of a non-JSON body, or undefined without one. */
  body: unknown;
}

export interface Answer {
  status: number;
  /** Serialised as JSON; undefined sends no body. */
  body?: unknown;
  /** Sent as it is instead of a JSON body (downloads: a file, a CSV); give its Content-Type in headers. */
  raw?: string | Buffer;
  headers?: Record<string, string>;
  /** False for a success that changed nothing and must not answer a repeated idempotency key. */
  remember?: boolean;
}

/** A refusal in the contract's terms; thrown by handlers, answered as an error envelope. */
export class ApiFailure extends Error {
  readonly status: number;
  readonly code: string;
  readonly details: unknown;

  constructor(status: number, code: string, message: string, details?: unknown) {
    super(message);
    this.status = status;
    this.code = code;
    this.details = details;
  }

  toEnvelope(): { error: ApiError } {
    return {
      error: { code: this.code, message: this.message, ...(this.details === undefined ? {} : { details: this.details }) },
    };
  }
}

export function ok(data: unknown, status = 200): Answer {
  return { status, body: { data } };
}

export function headerValue(headers: IncomingHttpHeaders, name: string): string | null {
  const value = headers[name.toLowerCase()];
  if (Array.isArray(value)) return value[0] ?? null;
  return typeof value === "string" ? value : null;
}

export async function readBody(request: IncomingMessage): Promise<unknown> {
  const chunks: Buffer[] = [];
  let size = 0;
  for await (const chunk of request) {
    const buffer = Buffer.isBuffer(chunk) ? chunk : Buffer.from(String(chunk));
    size += buffer.length;
    if (size > MAX_BODY_BYTES) throw new ApiFailure(413, "FILE_TOO_LARGE", "Request body is too large");
    chunks.push(buffer);
  }
  if (size === 0) return undefined;
  const text = Buffer.concat(chunks).toString("utf8");
  const contentType = headerValue(request.headers, "content-type") ?? "";
  if (!contentType.includes("json")) return text;
  try {
    return JSON.parse(text) as unknown;
  } catch {
    throw new ApiFailure(400, "VALIDATION_ERROR", "Request body is not valid JSON");
  }
}

export function writeAnswer(response: ServerResponse, answer: Answer, extraHeaders: Record<string, string> = {}): void {
  if (response.headersSent || response.destroyed) return;
  const headers: Record<string, string> = { ...extraHeaders, ...answer.headers };
  let payload: string | Buffer | undefined;
  if (answer.raw !== undefined) {
    payload = answer.raw;
  } else if (answer.body !== undefined) {
    payload = JSON.stringify(answer.body);
    headers["Content-Type"] ??= "application/json; charset=utf-8";
  }
  response.writeHead(answer.status, headers);
  response.end(payload);
}

function typeName(value: unknown): string {
  if (value === null) return "null";
  if (Array.isArray(value)) return "array";
  return typeof value;
}

function valueAt(body: unknown, path: ReadonlyArray<PropertyKey>): unknown {
  let current: unknown = body;
  for (const key of path) {
    if (typeof current !== "object" || current === null) return undefined;
    current = (current as Record<PropertyKey, unknown>)[key];
  }
  return current;
}

/** zod's issues in the form the server reports them: with the received type and the size rule's kind. */
export function toContractIssues(issues: readonly z.core.$ZodIssue[], body: unknown): ValidationIssue[] {
  return issues.map((issue) => {
    const path = issue.path.map((key) => (typeof key === "symbol" ? String(key) : key));
    const contractIssue: ValidationIssue = { code: issue.code, path, message: issue.message };
    if (issue.code === "invalid_type") {
      contractIssue.expected = issue.expected;
      contractIssue.received = typeName(valueAt(body, issue.path));
    }
    if (issue.code === "too_small" || issue.code === "too_big") {
      contractIssue.type = issue.origin;
      contractIssue.origin = issue.origin;
    }
    if (issue.code === "invalid_format") contractIssue.format = issue.format;
    return contractIssue;
  });
}

/** The body checked against a schema; a mismatch is a VALIDATION_ERROR with the issues as details. */
export function parseBody<Schema extends z.ZodType>(schema: Schema, body: unknown): z.infer<Schema> {
  const result = schema.safeParse(body ?? {});
  if (result.success) return result.data;
  throw new ApiFailure(400, "VALIDATION_ERROR", "Please check your input and try again.", toContractIssues(result.error.issues, body));
}
