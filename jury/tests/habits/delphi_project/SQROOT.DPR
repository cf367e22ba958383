{ Saved from Delphi: a project file, SQROOT.DPR. }
program SqRoot;
var
  data, answer: text;
  count, k, i: integer;
  n, d, scaled, low, high, middle: int64;
  digits: string;

begin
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
