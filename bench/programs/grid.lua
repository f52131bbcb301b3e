local g = {}
for i = 1, 50 do g[i] = {} for j = 1, 50 do g[i][j] = 0 end end
for k = 1, 4000 do
    for i = 1, 50 do
        local row = g[i]
        for j = 1, 50 do row[j] = row[j] + i * j - k end
    end
end
local s = 0
for i = 1, 50 do for j = 1, 50 do s = s + g[i][j] end end
print(s)
