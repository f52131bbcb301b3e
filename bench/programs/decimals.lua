local function store(v) -- as PIC 9(12)V99 stores: magnitude scaled and rounded at 0.49999998
  local m = math.abs(v) * 100
  local w = math.floor(m)
  if m - w >= 0.49999998 then w = w + 1 end
  return w / 100
end
local b, r = 1000, 0.0003
for i = 1, 5000000 do
  b = store(b * (1 + r))
  if b > 5000 then b = store(b - 4000) end
end
print(string.format("%.2f", b))
