// Sign-in with the authenticator step, token refresh, and who-am-I.
import {
  authenticatorCodeLoginRequestSchema,
  passwordLoginRequestSchema,
  refreshRequestSchema,
} from "../../../web/lib/contract/server-contract.js";
import type { StubUser } from "../fixture.js";
import { ApiFailure, ok, parseBody } from "../http.js";
import { sessionOf, type Route } from "../router.js";
import type { StubState } from "../state.js";
import { verifyTotp } from "../totp.js";
import { sessionUserView } from "../views.js";

export const AUTH_TEXTS = {
  invalidCredentials: "Invalid email or password",
  invalidTotp: "Invalid authenticator code",
  mfaExpired: "Authenticator step expired. Sign in again.",
  invalidRefresh: "Invalid or expired refresh token",
} as const;

function signedIn(state: StubState, user: StubUser) {
  return ok({ user: sessionUserView(state, user), native: state.issueTokens(user.id) });
}

export const authRoutes: Route[] = [
  {
    method: "POST",
    path: "/api/v1/auth/login",
    access: "public",
    handle: ({ state, request }) => {
      // The authenticator step is told apart by its token, so each step's
      // validation names the fields of that step.
      const raw = request.body;
      if (typeof raw === "object" && raw !== null && "mfaToken" in raw) {
        const { mfaToken, totpCode } = parseBody(authenticatorCodeLoginRequestSchema, raw);
        const user = state.userForAuthenticatorStep(mfaToken);
        if (!user || !user.totpSecret) throw new ApiFailure(401, "MFA_TOKEN_EXPIRED", AUTH_TEXTS.mfaExpired);
        if (!verifyTotp(user.totpSecret, totpCode, state.now())) {
          throw new ApiFailure(401, "INVALID_TOTP", AUTH_TEXTS.invalidTotp);
        }
        state.endAuthenticatorStep(mfaToken);
        return signedIn(state, user);
      }
      const body = parseBody(passwordLoginRequestSchema, raw);
      const user = state.findUserByEmail(body.email);
      if (!user || user.password !== body.password) {
        throw new ApiFailure(401, "INVALID_CREDENTIALS", AUTH_TEXTS.invalidCredentials);
      }
      if (user.totpSecret) return ok({ requiresTotp: true, mfaToken: state.startAuthenticatorStep(user.id) });
      return signedIn(state, user);
    },
  },
  {
    method: "POST",
    path: "/api/v1/auth/refresh",
    access: "public",
    handle: ({ state, request }) => {
      const { refreshToken } = parseBody(refreshRequestSchema, request.body);
      const tokens = state.refresh(refreshToken);
      if (!tokens) throw new ApiFailure(401, "INVALID_REFRESH", AUTH_TEXTS.invalidRefresh);
      return ok(tokens);
    },
  },
  {
    method: "GET",
    path: "/api/v1/auth/me",
    access: "user",
    handle: (context) => ok(sessionUserView(context.state, sessionOf(context).user)),
  },
];
