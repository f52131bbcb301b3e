-- The rows in key order, a sum for each customer and for each region as
-- the key's first parts change.
local sales, keys = {}, {}
for i = 1, 200000 do
    local region = (i - 1) // 10000 + 1
    local cust = (i - 1) // 100 + 1
    local key = (region * 100000 + cust) * 1000000 + i
    sales[key] = i * 37 % 10000
    keys[#keys + 1] = key
end
table.sort(keys)
local n = 0
local k = 1
while k <= #keys do
    local region = keys[k] // 100000000000
    local region_total = 0
    while k <= #keys and keys[k] // 100000000000 == region do
        local cust = keys[k] // 1000000
        local cust_total = 0
        while k <= #keys and keys[k] // 1000000 == cust do
            cust_total = cust_total + sales[keys[k]]
            k = k + 1
        end
        n = n + cust_total % 9973 + 1
        region_total = region_total + cust_total
    end
    n = n + region_total % 9973 + 1
end
print(n)
