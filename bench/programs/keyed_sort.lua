local keys = {}
local x = 12345
for i = 1, 200000 do
    x = (x * 1103 + 12345) % 1000003
    keys[i] = x * 1000000 + i
end
table.sort(keys)
local n, c = 0, 0
for _, key in ipairs(keys) do
    local v, s = key // 1000000, key % 1000000
    c = c + 1
    n = n + v % 1000 * (c % 100) + s % 7
end
print(n)
