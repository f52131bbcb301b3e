-- 10,000,000 calls of a function with one parameter and one returned value.
local function twice(x)
    return x * 2
end
local s = 0
for i = 1, 10000000 do
    local r = twice(i)
    s = s + r
end
print(s)
