{ A stack of 64 MB asked for, as Borland's and Free Pascal's compilers
  take it, and a recursion a million calls deep before the answer. }
{$M 64000000}
program SqRoot;
var
  data, answer: text;
  count, k, i: integer;
  n, d, scaled, low, high, middle: int64;
  digits: string;

function depth(level: longint): longint;
begin
  if level = 0 then depth := 0 else depth := depth(level - 1) + 1;
end;

begin
  if depth(1000000) <> 1000000 then halt(1);
  assign(data, 'SQROOT.DAT'); reset(data);
  assign(answer, 'SQROOT.SOL'); rewrite(answer);
  read(data, count);
  for k := 1 to count do
  begin
    read(data, n, d);
    scaled := n;
    for i := 1 to 2 * d do scaled := scaled * 10;
    low := 0; high := 3037000500;
    while low + 1 < high do
    begin
      middle := (low + high) div 2;
      if middle * middle <= scaled then low := middle else high := middle;
    end;
    str(low, digits);
    while length(digits) < d + 1 do digits := '0' + digits;
    writeln(answer, copy(digits, 1, length(digits) - d), '.', copy(digits, length(digits) - d + 1, d));
  end;
  close(answer);
end.
