sales = {}
for i in range(1, 200001):
    region = (i - 1) // 10000 + 1
    cust = (i - 1) // 100 + 1
    sales[(region, cust, i)] = i * 37 % 10000
n = 0
ct = rt = 0
r = c = None
for key in sorted(sales):
    region, cust, line = key
    amount = sales[key]
    if c is None:
        r, c = region, cust
    if cust != c:
        n += ct % 9973 + 1
        ct = 0
        c = cust
    if region != r:
        n += rt % 9973 + 1
        rt = 0
        r = region
    ct += amount
    rt += amount
n += ct % 9973 + rt % 9973 + 2
print(n)
