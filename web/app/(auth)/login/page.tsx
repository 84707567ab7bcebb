import { LOGIN_RESUME_SCRIPT } from "@/lib/session/login-resume";

import { LoginForm } from "./login-form";

export default function LoginPage() {
  return (
    <>
      {/* Runs as the page is parsed, before the form below is first painted. */}
      <script dangerouslySetInnerHTML={{ __html: LOGIN_RESUME_SCRIPT }} />
      <LoginForm />
    </>
  );
}
