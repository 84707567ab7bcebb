// The party directory as far as the order editor needs it: search by name
// and add a party from the slip. Ledgers and the directory's own page live
// with the parties module of the wholesale office.
import { randomUUID } from "node:crypto";

import { z } from "zod";

import type { FixtureData } from "../fixture.js";
import { ApiFailure, ok, parseBody } from "../http.js";
import { scopeOf, type Route } from "../router.js";
import type { StubState } from "../state.js";

const PARTY_TEXTS = {
  nameTooShort: "Enter party name (min 2 characters)",
} as const;

const LIMIT_MAX = 50;

interface StoredParty {
  id: string;
  organizationId: string;
  displayName: string;
  phone: string | null;
  gstin: string | null;
  stateCode: string | null;
  createdAt: string;
}

const stores = new WeakMap<FixtureData, StoredParty[]>();

function partiesOf(state: StubState): StoredParty[] {
  let parties = stores.get(state.data);
  if (!parties) {
    parties = [];
    stores.set(state.data, parties);
  }
  return parties;
}

const partySchema = z.object({
  displayName: z.string().trim().max(100),
  phone: z
    .string()
    .regex(/^\d{10}$/)
    .nullable()
    .optional(),
  gstin: z.string().trim().toUpperCase().max(15).nullable().optional(),
  stateCode: z
    .string()
    .regex(/^\d{2}$/)
    .nullable()
    .optional(),
});

function partyView({ organizationId: _org, ...party }: StoredParty) {
  return party;
}

export const wholesalePartyRoutes: Route[] = [
  {
    method: "GET",
    path: "/api/v1/wholesale/parties",
    access: "organization",
    handle: (context) => {
      const { organization } = scopeOf(context);
      const q = (context.request.query.get("q") ?? "").trim().toLowerCase();
      const limit = Math.min(LIMIT_MAX, Math.max(1, Number.parseInt(context.request.query.get("limit") ?? "", 10) || LIMIT_MAX));
      const parties = partiesOf(context.state)
        .filter((party) => party.organizationId === organization.id && party.displayName.toLowerCase().includes(q))
        .sort((a, b) => a.displayName.localeCompare(b.displayName))
        .slice(0, limit)
        .map(partyView);
      return ok({ parties });
    },
  },
  {
    method: "POST",
    path: "/api/v1/wholesale/parties",
    access: "organization",
    handle: (context) => {
      const { organization } = scopeOf(context);
      const body = parseBody(partySchema, context.request.body);
      if (body.displayName.length < 2) throw new ApiFailure(400, "VALIDATION_ERROR", PARTY_TEXTS.nameTooShort);
      const party: StoredParty = {
        id: randomUUID(),
        organizationId: organization.id,
        displayName: body.displayName,
        phone: body.phone ?? null,
        gstin: body.gstin || null,
        stateCode: body.stateCode ?? null,
        createdAt: new Date(context.state.now()).toISOString(),
      };
      partiesOf(context.state).push(party);
      return ok({ party: partyView(party) }, 201);
    },
  },
];
