import { BooksPage } from "@/components/books/books-page";

export default function BooksRoutePage() {
  return <BooksPage />;
}
