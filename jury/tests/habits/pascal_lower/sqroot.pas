{ The input and the answer named in lower case, as most contestants write
  them; writeln ends each line with LF alone. }
program sqroot;
var
  count, k, i: integer;
  n, d, scaled, low, high, middle: int64;
  digits: string;
begin
  assign(input, 'sqroot.dat'); reset(input);
  assign(output, 'sqroot.sol'); rewrite(output);
  read(count);
  for k := 1 to count do
  begin
    read(n, d);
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
    writeln(copy(digits, 1, length(digits) - d), '.', copy(digits, length(digits) - d + 1, d));
  end;
  close(output);
end.
