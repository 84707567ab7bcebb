import { TableHead, TableHeader, TableRow } from "@/components/ui/table";

/** A books table's header row from its column texts; `actionColumn` adds an unlabelled column for row buttons. */
export function BooksTableHeader({ columns, actionColumn = false }: { columns: readonly string[]; actionColumn?: boolean }) {
  return (
    <TableHeader>
      <TableRow>
        {columns.map((column) => (
          <TableHead key={column}>{column}</TableHead>
        ))}
        {actionColumn ? <TableHead /> : null}
      </TableRow>
    </TableHeader>
  );
}
