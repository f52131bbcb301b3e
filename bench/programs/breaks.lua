local sales, keys = {}, {}
for i = 1, 200000 do
    local region = (i - 1) // 10000 + 1
    local cust = (i - 1) // 100 + 1
    local key = (region * 100000 + cust) * 1000000 + i
    sales[key] = {region, cust, i * 37 % 10000}
    keys[#keys + 1] = key
end
table.sort(keys)
local n, ct, rt = 0, 0, 0
local r, c
for _, key in ipairs(keys) do
    local s = sales[key]
    local region, cust, amount = s[1], s[2], s[3]
    if not c then r, c = region, cust end
    if cust ~= c then
        n = n + ct % 9973 + 1
        ct = 0
        c = cust
    end
    if region ~= r then
        n = n + rt % 9973 + 1
        rt = 0
        r = region
    end
    ct = ct + amount
    rt = rt + amount
end
n = n + ct % 9973 + rt % 9973 + 2
print(n)
