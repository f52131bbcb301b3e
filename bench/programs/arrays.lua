local a = {}
local s = 0
for j = 1, 10000 do
    for i = 1, 1000 do a[i] = i + j end
    for i = 1, 1000 do s = s + a[i] end
end
print(s)
