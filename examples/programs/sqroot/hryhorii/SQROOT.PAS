{ SQROOT with the Real type: right only while the digits fit in its
  precision, so the long roots come out wrong. }
program SqRoot;
var
  InputFile, OutputFile: Text;
  Count, Test: Integer;
  N: LongInt;
  D: Integer;
begin
  Assign(InputFile, 'SQROOT.DAT');
  Reset(InputFile);
  Assign(OutputFile, 'SQROOT.SOL');
  Rewrite(OutputFile);
  Read(InputFile, Count);
  for Test := 1 to Count do
  begin
    Read(InputFile, N, D);
    Write(OutputFile, Sqrt(N):0:D, #13#10);
  end;
  Close(OutputFile);
end.
