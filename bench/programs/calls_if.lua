local function weigh(x, w, t) return t + x * w % 17 end
local s = 0
for i = 1, 10000000 do
    if i % 3 == 0 then s = weigh(i, 3, s) else s = s + 1 end
end
print(s)
