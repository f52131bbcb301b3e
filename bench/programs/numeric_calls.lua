local function unit_price(u, v)
    return u // 8 + v % 4
end

local function line_value(a, b, c)
    local y = unit_price(a % 1000, c)
    return y + a // 3 % 10 + math.abs(b - c % 20)
end

local function order_value(a, b)
    local x = line_value(a, b, a // b)
    local s = 0
    if a > 500000 then s = 1 elseif a < 500000 then s = -1 end
    return x + s
end

local n = 0
for i = 1, 1000000 do
    n = n + order_value(i, 7)
end
print(n)
