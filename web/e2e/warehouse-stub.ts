// The stub's godown fixture and its API as the owner, shared by the
// warehouse browser tests.
import { postToStub } from "./browser";

export const OWNER = "owner@testtraders.test";
export const PASSWORD = "stub-password-1";
export const ORG = "5d0c6a3e-7f1b-4c2a-9e8d-1a2b3c4d5e6f";
export const BRAKE = { id: "d0000000-0000-4000-8000-000000000001", name: "Brake Pad Set" };

export type StubApi = <Data>(method: string, path: string, body?: unknown) => Promise<Data>;

/** Calls the stub's API as the owner in the fixture organisation; a refused call throws with the stub's message. */
export function ownerApi(origin: string): StubApi {
  return async <Data,>(method: string, path: string, body?: unknown): Promise<Data> => {
    const { accessToken } = await postToStub<{ accessToken: string }>(origin, "/__test/tokens", { email: OWNER });
    const response = await fetch(`${origin}${path}`, {
      method,
      headers: { Authorization: `Bearer ${accessToken}`, "X-Organization-Id": ORG, "Content-Type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const envelope = (await response.json()) as { data: Data; error?: { message: string } };
    if (!response.ok) throw new Error(`${method} ${path}: ${envelope.error?.message ?? response.status}`);
    return envelope.data;
  };
}
