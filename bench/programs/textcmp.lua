local w = {'pear', 'apple', 'melon', 'kiwi', 'banana', 'plum', 'cherry', 'fig'}
local k = 'grape'
local n = 0
for i = 1, 5000000 do
    local t = w[i % 8 + 1]
    if t > 'm' then n = n + 1
    elseif t == 'kiwi' or t < k then n = n + 2 end
end
print(n)
