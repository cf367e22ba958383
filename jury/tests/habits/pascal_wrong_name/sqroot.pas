{ The input named as another task named it: no such file is there. }
program sqroot;
var n: integer;
begin
  assign(input, 'sqroot.in'); reset(input);
  read(n);
  assign(output, 'sqroot.out'); rewrite(output);
  writeln(n);
end.
