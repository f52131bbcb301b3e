local function store(v) -- as a field of 2 decimals stores: scaled and rounded at 0.49999998
  local m = math.abs(v) * 100
  local w = math.floor(m)
  if m - w >= 0.49999998 then w = w + 1 end
  if v < 0 then w = -w end
  return w / 100
end
local p, z, t = 0, 0, 0
for i = 1, 2000000 do
  p = store(p + 0.37)
  z = store(z - 0.19)
  if p > 1000 then
    t = store(t + p + z)
    p = store(p - 999.99)
    z = 0
  end
end
print(string.format("%.2f", t))
