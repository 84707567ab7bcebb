import { Card, CardContent, CardHeader, CardTitle } from "@/components/ui/card";

/** A books section's card that says why it shows nothing (a missing right, a missing setup). */
export function BooksNotice({ title, body }: { title: string; body: string }) {
  return (
    <Card>
      <CardHeader>
        <CardTitle>{title}</CardTitle>
      </CardHeader>
      <CardContent className="text-sm">{body}</CardContent>
    </Card>
  );
}
