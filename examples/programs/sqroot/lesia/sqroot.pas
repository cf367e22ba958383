{ SQROOT as a school contestant writes it: the files named in lower case,
  writeln's line ends (LF alone here, CR LF on the contestant's own
  machine), and the root found digit by digit, as in the school book, on
  numbers kept as decimal digits. }
program sqroot;

const
  most = 700;

type
  { Decimal digits, the lowest first; len 0 stands for zero. }
  number = record
    len: integer;
    d: array[1..most] of integer;
  end;

procedure trim(var a: number);
begin
  while (a.len > 0) and (a.d[a.len] = 0) do dec(a.len);
end;

{ r := a * factor + addend, for small factor and addend }
procedure times_plus(var a: number; factor, addend: longint; var r: number);
var
  k: integer;
  carry: longint;
  t: number;
begin
  carry := addend;
  t.len := 0;
  for k := 1 to a.len do
  begin
    carry := carry + longint(a.d[k]) * factor;
    inc(t.len);
    t.d[t.len] := carry mod 10;
    carry := carry div 10;
  end;
  while carry > 0 do
  begin
    inc(t.len);
    t.d[t.len] := carry mod 10;
    carry := carry div 10;
  end;
  trim(t);
  r := t;
end;

function compare(var a, b: number): integer;
var
  k: integer;
begin
  compare := 0;
  if a.len <> b.len then
  begin
    if a.len < b.len then compare := -1 else compare := 1;
    exit;
  end;
  for k := a.len downto 1 do
    if a.d[k] <> b.d[k] then
    begin
      if a.d[k] < b.d[k] then compare := -1 else compare := 1;
      exit;
    end;
end;

{ a := a - b, for a >= b }
procedure subtract(var a, b: number);
var
  k, borrow, digit: integer;
begin
  borrow := 0;
  for k := 1 to a.len do
  begin
    digit := a.d[k] - borrow;
    if k <= b.len then digit := digit - b.d[k];
    if digit < 0 then
    begin
      digit := digit + 10;
      borrow := 1;
    end
    else
      borrow := 0;
    a.d[k] := digit;
  end;
  trim(a);
end;

var
  tests, test, d, i, k, m, next, top: integer;
  n: longint;
  text: string;
  all: array[1..2 * most] of integer;
  remainder, root, twice, t, product: number;

begin
  assign(input, 'sqroot.dat');
  reset(input);
  assign(output, 'sqroot.sol');
  rewrite(output);
  read(tests);
  for test := 1 to tests do
  begin
    read(n, d);
    { the digits of n * 100^d, in pairs from the left }
    str(n, text);
    m := 0;
    if odd(length(text)) then
    begin
      inc(m);
      all[m] := 0;
    end;
    for i := 1 to length(text) do
    begin
      inc(m);
      all[m] := ord(text[i]) - ord('0');
    end;
    for i := 1 to 2 * d do
    begin
      inc(m);
      all[m] := 0;
    end;
    remainder.len := 0;
    root.len := 0;
    k := 1;
    while k < m do
    begin
      times_plus(remainder, 100, all[k] * 10 + all[k + 1], remainder);
      times_plus(root, 20, 0, twice);
      next := 9;
      while next > 0 do
      begin
        times_plus(twice, 1, next, t);
        times_plus(t, next, 0, product);
        if compare(product, remainder) <= 0 then break;
        dec(next);
      end;
      if next > 0 then subtract(remainder, product);
      times_plus(root, 10, next, root);
      k := k + 2;
    end;
    if root.len > d + 1 then top := root.len else top := d + 1;
    for i := top downto 1 do
    begin
      if i <= root.len then write(root.d[i]) else write(0);
      if i = d + 1 then write('.');
    end;
    writeln;
  end;
  close(output);
end.
