import { AppShellSkeleton } from "@/components/ui/app-shell-skeleton";
import { LOGIN_RESUME_SCRIPT } from "@/lib/session/login-resume";

import { LoginForm } from "./login-form";

export default function LoginPage() {
  return (
    <>
      {/* Runs as the page is parsed, before the form below is first painted. */}
      <script dangerouslySetInnerHTML={{ __html: LOGIN_RESUME_SCRIPT }} />
      <LoginForm />
      {/* The app's loading outline, shown (by the stylesheet) only while a stored session is resumed. */}
      <div data-session-resume-outline className="fixed inset-0 z-50 bg-white dark:bg-neutral-950">
        <AppShellSkeleton />
      </div>
    </>
  );
}
