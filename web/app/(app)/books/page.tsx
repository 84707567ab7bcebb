import { PagePlaceholder } from "@/components/page-placeholder";

export default function BooksPage() {
  return <PagePlaceholder title="Books" />;
}
